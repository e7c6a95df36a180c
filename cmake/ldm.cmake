# LDM pattern detector: modelling patterns and build-set packages of a loaded project.
list(APPEND QUILLMAR_ANALYSIS_SOURCES
    src/qt6/quillmar/model/LdmPatternDetector.h
    src/qt6/quillmar/model/LdmPatternDetector.cpp)

quillmar_test(tst_ldmpatterndetector
    SOURCES tests/model/tst_ldmpatterndetector.cpp
    LIBS quillmar_analysis)

# The example project is read through the project loader.
quillmar_test(tst_ldmpatterndetector_examples
    SOURCES tests/model/tst_ldmpatterndetector_examples.cpp
    LIBS quillmar_analysis quillmar_import)
