# Benchmark program, libFuzzer targets and the replay tests of the fuzz regressions.

# quillmar-bench: load / JSON / IDL timings of one project against a bare XML token pass, and
# the tree, the package diagram, the rendering of a long streamed chat answer and the PDF
# document of the loaded project; and the growth of those steps and the converter's with the
# number of packages.
add_executable(quillmar-bench tools/bench/main.cpp)
target_link_libraries(quillmar-bench PRIVATE
    quillmar_import
    quillmar_analysis
    quillmar_model
    quillmar_view
    quillmar_widgets
    quillmar_export
    idl2quillmar_converter
    Qt6::Core)
target_compile_definitions(quillmar-bench PRIVATE QUILLMAR_BENCH_CHAT)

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
# GUI: the target draws, so its replay runs in a QApplication (the target makes its own).
function(quillmar_fuzz_target name)
    cmake_parse_arguments(QF "GUI" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
    if(QUILLMAR_FUZZ)
        add_executable(fuzz_${name} tests/fuzz/fuzz_${name}.cpp ${QF_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE ${QF_LIBS} Qt6::Core)
        target_include_directories(fuzz_${name} PRIVATE ${QUILLMAR_TESTS} ${QF_INCLUDES})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    endif()
    quillmar_test(tst_fuzzreplay_${name}
        SOURCES tests/fuzz/tst_fuzzreplay.cpp tests/fuzz/fuzz_${name}.cpp ${QF_SOURCES}
        LIBS ${QF_LIBS})
    target_include_directories(tst_fuzzreplay_${name} PRIVATE ${QF_INCLUDES})
    target_compile_definitions(tst_fuzzreplay_${name} PRIVATE
        QUILLMAR_FUZZ_REGRESSIONS="${QUILLMAR_TESTS}/fixtures/fuzz-regressions/${name}")
    if(QF_GUI)
        target_compile_definitions(tst_fuzzreplay_${name} PRIVATE QUILLMAR_FUZZ_GUI)
    endif()
endfunction()

# The generator's projects must load completely, with the counts it reports.
quillmar_test(tst_genmodel SOURCES tests/bench/tst_genmodel.cpp LIBS quillmar_import)
# Large and hostile inputs: linear reading passes; pipes and devices fail fast.
quillmar_test(tst_largepackage SOURCES tests/bench/tst_largepackage.cpp tests/ScalingSupport.h LIBS quillmar_import)
# Thousands of packages: the export and the converter's builder grow linearly.
quillmar_test(tst_manypackages SOURCES tests/bench/tst_manypackages.cpp tests/ScalingSupport.h
    LIBS quillmar_analysis idl2quillmar_builder)
quillmar_test(tst_specialfiles SOURCES tests/bench/tst_specialfiles.cpp LIBS quillmar_import)

quillmar_fuzz_target(package_file LIBS quillmar_import)
quillmar_fuzz_target(project_file LIBS quillmar_import)
quillmar_fuzz_target(json LIBS quillmar_model)
# The converter's parser is compiled again here so that fuzzing instruments it too.
quillmar_fuzz_target(idl_parser SOURCES tools/idl2quillmar/IdlParser.cpp LIBS quillmar_model
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
# The stages after the readers. The converter: IDL files through the model builder to the
# JSON files, which are read again and exported as IDL, as quillmar -e does with them; its
# sources are compiled again here to be instrumented too.
quillmar_fuzz_target(converter
    SOURCES tools/idl2quillmar/IdlParser.cpp tools/idl2quillmar/ModelBuilder.cpp tools/idl2quillmar/Converter.cpp
    LIBS quillmar_analysis
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tools/idl2quillmar)
# A package file's model written as JSON and read back must write the same JSON again.
quillmar_fuzz_target(json_roundtrip LIBS quillmar_import)
# A package file drawn: every view the window offers of it, every diagram it holds.
quillmar_fuzz_target(scene GUI LIBS quillmar_view quillmar_import)
# The replays and only what they link: scripts/replay-test builds this target in a sanitizer
# build of its own.
add_custom_target(quillmar_fuzz_replay)
add_dependencies(quillmar_fuzz_replay tst_fuzzreplay_package_file tst_fuzzreplay_project_file
    tst_fuzzreplay_json tst_fuzzreplay_idl_parser tst_fuzzreplay_converter tst_fuzzreplay_json_roundtrip
    tst_fuzzreplay_scene)
