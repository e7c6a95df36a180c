# Diagram scene core, package block diagram with its layouts, block item and diagram view.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/BlockItem.h
    src/qt6/quillmar/view/BlockItem.cpp
    src/qt6/quillmar/view/DiagramScene.h
    src/qt6/quillmar/view/DiagramScene.cpp
    src/qt6/quillmar/view/DiagramScenePackage.cpp
    src/qt6/quillmar/view/DiagramSceneConnections.cpp
    src/qt6/quillmar/view/DiagramView.h
    src/qt6/quillmar/view/DiagramView.cpp
    src/qt6/quillmar/view/DiagramFonts.h
    src/qt6/quillmar/view/DiagramFonts.cpp
    src/qt6/quillmar/view/FittedText.h
    src/qt6/quillmar/view/FittedText.cpp
    src/qt6/quillmar/view/LabelAnchor.h
    src/qt6/quillmar/view/LabelAnchor.cpp)
# The logo is drawn by tools/logo/make_logo.py.
list(APPEND QUILLMAR_VIEW_RESOURCES
    icons/orlith-logo.png)
list(APPEND QUILLMAR_VIEW_LIBS Qt6::Widgets)

quillmar_test(tst_blockitem SOURCES tests/view/tst_blockitem.cpp LIBS quillmar_view)
quillmar_test(tst_diagramscene SOURCES tests/view/tst_diagramscene.cpp LIBS quillmar_view quillmar_import)
quillmar_test(tst_diagramview SOURCES tests/view/tst_diagramview.cpp LIBS quillmar_view)
quillmar_test(tst_fittedtext SOURCES tests/view/tst_fittedtext.cpp LIBS quillmar_view)
quillmar_test(tst_diagramfonts SOURCES tests/view/tst_diagramfonts.cpp tests/view/ScenePicture.h LIBS quillmar_view)
