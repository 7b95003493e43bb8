/*
 * Puts the inline decoder of the header behind a Result and words its errors, so that the text is
 * built only once a decode has failed.
 */
#include "vm/tag_decoder.h"

#include <fmt/format.h>


namespace zalvern::vm {

std::string tagDecodeErrorMessage(TagDecodeError error, std::span<uint8_t const> script, uint32_t position) {
  switch (error) {
    case TagDecodeError::positionOutside:
      return fmt::format("Tag bytecode: position {} outside the buffer", position);
    case TagDecodeError::unknownOpcode:
      // Reading the byte here relies on the decoder reporting an unknown opcode only after it has
      // found the position inside the script.
      return fmt::format("Tag bytecode: unknown opcode 0x{:02X} at {}", script[position], position);
    case TagDecodeError::truncated: return fmt::format("Tag bytecode: truncated instruction at {}", position);
    case TagDecodeError::jumpOutside: return fmt::format("Tag bytecode: jump outside the buffer at {}", position);
    case TagDecodeError::none: break;
  }
  return {};
}

Result<TagInstruction> decodeTagInstruction(std::span<uint8_t const> script, uint32_t position) {
  TagInstruction instruction;
  std::string error;
  if (!decodeTagInstructionInto(script, position, instruction, error)) return Failure{std::move(error)};
  return instruction;
}

}  // namespace zalvern::vm
