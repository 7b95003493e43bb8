#include "vm/tag_decoder.h"

#include <fmt/format.h>


namespace zalvern::vm {

namespace detail {

bool positionOutside(uint32_t position, std::string& error) {
  error = fmt::format("Tag bytecode: position {} outside the buffer", position);
  return false;
}

bool unknownOpcode(uint8_t opcode, uint32_t position, std::string& error) {
  error = fmt::format("Tag bytecode: unknown opcode 0x{:02X} at {}", opcode, position);
  return false;
}

bool truncatedInstruction(uint32_t position, std::string& error) {
  error = fmt::format("Tag bytecode: truncated instruction at {}", position);
  return false;
}

bool jumpOutside(uint32_t position, std::string& error) {
  error = fmt::format("Tag bytecode: jump outside the buffer at {}", position);
  return false;
}

}  // namespace detail

Result<TagInstruction> decodeTagInstruction(std::span<uint8_t const> script, uint32_t position) {
  TagInstruction instruction;
  std::string error;
  if (!decodeTagInstructionInto(script, position, instruction, error)) return Failure{std::move(error)};
  return instruction;
}

}  // namespace zalvern::vm
