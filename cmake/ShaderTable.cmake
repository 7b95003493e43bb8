# Writes the C++ source of the embedded shader table:
#   cmake -DNAMES=a,b,... -DDIR=<folder of NAME.spv and NAME.msl> -DOUTPUT=file.cpp -P ShaderTable.cmake
# Each entry holds the name, the SPIR-V module and the MSL text (NUL-terminated).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" names "${NAMES}")

# The bytes of FILE as a C array body of hex literals, plus a NUL
# when TERMINATE is set.
function(bytes_of file terminate out)
  file(READ "${file}" hex HEX)
  if(terminate)
    string(APPEND hex "00")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

set(arrays "")
set(entries "")
set(index 0)
foreach(name ${names})
  bytes_of("${DIR}/${name}.spv" OFF spirv)
  bytes_of("${DIR}/${name}.msl" ON msl)
  string(APPEND arrays "alignas(4) unsigned char const kSpirv${index}[] = {\n    ${spirv}};\n")
  string(APPEND arrays "char const kMsl${index}[] = {\n    ${msl}};\n\n")
  string(APPEND entries "    {\"${name}\", kSpirv${index}, sizeof(kSpirv${index}), kMsl${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}.new" CONTENT
"// Generated from shaders/ by cmake/ShaderTable.cmake; edit the shaders instead.
#include <array>

#include \"render/gpu_shaders.h\"

namespace zalvern::render {
namespace {

@arrays@}  // namespace

std::span<GpuShaderEntry const> GpuShaders::entries() {
  static constexpr std::array<GpuShaderEntry, @index@> kEntries{{
@entries@  }};
  return kEntries;
}

}  // namespace zalvern::render
" @ONLY)
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
