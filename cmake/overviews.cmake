# Project-wide overviews of the diagram scene: domain dependencies, type hierarchy, build sets.
list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/DiagramSceneOverviews.cpp)

quillmar_test(tst_overviews SOURCES tests/view/tst_overviews.cpp LIBS quillmar_view quillmar_import)
