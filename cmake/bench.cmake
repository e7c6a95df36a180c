# Benchmark program, libFuzzer targets and the replay tests of the fuzz regressions.
# Every target is defined only when the sources it needs are present, so this file never
# breaks the configuration while other components are still missing.

set(_qm_have_loader FALSE)
if(EXISTS ${QUILLMAR_SRC}/parser/ProjectLoader.h AND EXISTS ${QUILLMAR_SRC}/parser/ProjectLoader.cpp
   AND EXISTS ${QUILLMAR_SRC}/parser/RhapsodyXmlParser.h AND EXISTS ${QUILLMAR_SRC}/parser/RhapsodyXmlParser.cpp)
    set(_qm_have_loader TRUE)
endif()
set(_qm_have_json FALSE)
if(EXISTS ${QUILLMAR_SRC}/model/JsonExporter.h AND EXISTS ${QUILLMAR_SRC}/model/JsonImporter.h
   AND EXISTS ${QUILLMAR_SRC}/model/JsonExporter.cpp AND EXISTS ${QUILLMAR_SRC}/model/JsonImporter.cpp)
    set(_qm_have_json TRUE)
endif()
set(_qm_have_idl FALSE)
if(EXISTS ${QUILLMAR_SRC}/model/IdlExporter.h AND EXISTS ${QUILLMAR_SRC}/model/IdlExporter.cpp)
    set(_qm_have_idl TRUE)
endif()
set(_qm_idlparser_sources)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar/IdlParser.h
   AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar/IdlParser.cpp)
    set(_qm_idlparser_sources tools/idl2quillmar/IdlParser.cpp)
endif()

# quillmar-bench: load / JSON / IDL timings of one project against a bare XML token pass.
if(_qm_have_loader AND _qm_have_json AND _qm_have_idl)
    add_executable(quillmar-bench tools/bench/main.cpp)
    target_link_libraries(quillmar-bench PRIVATE quillmar_import quillmar_analysis quillmar_model Qt6::Core)
endif()

# libFuzzer targets: configure with clang and -DQUILLMAR_FUZZ=ON (scripts/fuzz does this).
option(QUILLMAR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUILLMAR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUILLMAR_FUZZ needs clang (configure with CXX=clang++)")
    endif()
    # Coverage feedback for all code built from here on, the libraries included.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Each fuzz target is one source with LLVMFuzzerTestOneInput. Without QUILLMAR_FUZZ the same
# source is linked into a Qt Test that replays the saved regression inputs, so every finding
# stays covered by the normal test suite (and the sanitizer run).
function(quillmar_fuzz_target name)
    cmake_parse_arguments(QF "" "" "SOURCES;LIBS" ${ARGN})
    if(QUILLMAR_FUZZ)
        add_executable(fuzz_${name} tests/fuzz/fuzz_${name}.cpp ${QF_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE ${QF_LIBS} Qt6::Core)
        target_include_directories(fuzz_${name} PRIVATE ${QUILLMAR_TESTS})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    endif()
    quillmar_test(tst_fuzzreplay_${name}
        SOURCES tests/fuzz/tst_fuzzreplay.cpp tests/fuzz/fuzz_${name}.cpp ${QF_SOURCES}
        LIBS ${QF_LIBS})
    target_compile_definitions(tst_fuzzreplay_${name} PRIVATE
        QUILLMAR_FUZZ_REGRESSIONS="${QUILLMAR_TESTS}/fixtures/fuzz-regressions/${name}")
endfunction()

if(_qm_have_loader)
    # The generator's projects must load completely, with the counts it reports.
    quillmar_test(tst_genmodel SOURCES tests/bench/tst_genmodel.cpp LIBS quillmar_import)
    # Large and hostile inputs: linear reading passes; pipes and devices fail fast.
    quillmar_test(tst_largepackage SOURCES tests/bench/tst_largepackage.cpp LIBS quillmar_import)
    if(_qm_have_json)
        quillmar_test(tst_specialfiles SOURCES tests/bench/tst_specialfiles.cpp LIBS quillmar_import)
    endif()
    quillmar_fuzz_target(package_file LIBS quillmar_import)
    quillmar_fuzz_target(project_file LIBS quillmar_import)
endif()
if(_qm_have_json)
    quillmar_fuzz_target(json LIBS quillmar_model)
endif()
if(_qm_idlparser_sources)
    quillmar_fuzz_target(idl_parser SOURCES ${_qm_idlparser_sources} LIBS quillmar_model)
    target_include_directories(tst_fuzzreplay_idl_parser PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
    if(TARGET fuzz_idl_parser)
        target_include_directories(fuzz_idl_parser PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
    endif()
endif()
