# idl2quillmar: converts a folder of IDL files into a native JSON project.
# The parser needs Qt Core only; the builder and the program need the model library.
add_library(idl2quillmar_parser STATIC
    tools/idl2quillmar/IdlParser.h
    tools/idl2quillmar/IdlParser.cpp)
target_include_directories(idl2quillmar_parser PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
target_link_libraries(idl2quillmar_parser PUBLIC Qt6::Core quillmar_model)

quillmar_test(tst_idlparser SOURCES tests/idl2quillmar/tst_idlparser.cpp tests/ScalingSupport.h LIBS idl2quillmar_parser)

add_library(idl2quillmar_builder STATIC
    tools/idl2quillmar/ModelBuilder.h
    tools/idl2quillmar/ModelBuilder.cpp)
target_link_libraries(idl2quillmar_builder PUBLIC idl2quillmar_parser quillmar_model)

add_library(idl2quillmar_converter STATIC
    tools/idl2quillmar/Converter.h
    tools/idl2quillmar/Converter.cpp)
target_link_libraries(idl2quillmar_converter PUBLIC idl2quillmar_builder quillmar_model)

add_executable(idl2quillmar tools/idl2quillmar/main.cpp)
target_link_libraries(idl2quillmar PRIVATE idl2quillmar_converter)

quillmar_test(tst_modelbuilder SOURCES tests/idl2quillmar/tst_modelbuilder.cpp tests/ScalingSupport.h LIBS idl2quillmar_builder quillmar_analysis)

# Also runs quillmar on what the converter writes, and converts what quillmar exports.
quillmar_test(tst_idl2quillmar SOURCES tests/idl2quillmar/tst_idl2quillmar.cpp LIBS quillmar_model)
target_compile_definitions(tst_idl2quillmar PRIVATE
    IDL2QUILLMAR_PROGRAM="$<TARGET_FILE:idl2quillmar>"
    QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_idl2quillmar idl2quillmar quillmar)
