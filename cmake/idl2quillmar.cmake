# idl2quillmar: converts a folder of IDL files into a native JSON project.
# The parser needs Qt Core only; the builder and the program need the model library.
add_library(idl2quillmar_parser STATIC tools/idl2quillmar/IdlParser.cpp)
target_include_directories(idl2quillmar_parser PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
target_link_libraries(idl2quillmar_parser PUBLIC Qt6::Core)

quillmar_test(tst_idlparser SOURCES tests/idl2quillmar/tst_idlparser.cpp LIBS idl2quillmar_parser)
