# tavi_embed(<target> SYMBOL <name> FILE <path>)
# Puts the bytes of <path> into <target> at build time through the assembler's
# .incbin, so large binaries cost no C++ compile time. C++ sees them as
#   extern "C" const unsigned char <name>[];
#   extern "C" const std::size_t <name>_size;
function(tavi_embed target)
  cmake_parse_arguments(E "" "SYMBOL;FILE" "" ${ARGN})
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/embed/${E_SYMBOL}.S)
  file(CONFIGURE OUTPUT ${asm} @ONLY CONTENT [[
    .section .rodata
    .global @E_SYMBOL@
    .type @E_SYMBOL@, @object
    .balign 16
@E_SYMBOL@:
    .incbin "@E_FILE@"
@E_SYMBOL@_end:
    .byte 0
    .global @E_SYMBOL@_size
    .type @E_SYMBOL@_size, @object
    .balign 8
@E_SYMBOL@_size:
    .quad @E_SYMBOL@_end - @E_SYMBOL@
    .section .note.GNU-stack,"",@progbits
]])
  # The target may live in a parent folder: the properties must be set where it is defined.
  set_source_files_properties(${asm} TARGET_DIRECTORY ${target}
                              PROPERTIES LANGUAGE ASM OBJECT_DEPENDS ${E_FILE})
  target_sources(${target} PRIVATE ${asm})
endfunction()
