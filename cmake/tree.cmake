# Project tree: the item model behind the window's tree, with its SVG icons.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg)

list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/TreeItem.h
    src/qt6/quillmar/view/TreeItem.cpp
    src/qt6/quillmar/view/RhapsodyTreeModel.h
    src/qt6/quillmar/view/RhapsodyTreeModel.cpp)
list(APPEND QUILLMAR_VIEW_RESOURCES
    icons/actor.svg
    icons/attribute.svg
    icons/block.svg
    icons/diagram.svg
    icons/folder.svg
    icons/literal.svg
    icons/package.svg
    icons/project.svg
    icons/state.svg
    icons/statechart.svg
    icons/stereotype.svg
    icons/transition.svg
    icons/type.svg
    icons/usecase.svg)
list(APPEND QUILLMAR_VIEW_LIBS Qt6::Svg)

quillmar_test(tst_rhapsodytreemodel SOURCES tests/view/tst_rhapsodytreemodel.cpp LIBS quillmar_view quillmar_import)
