# Main window: window, project loading, selection, property panel and the dialog seam.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

list(APPEND QUILLMAR_WIDGETS_SOURCES
    src/qt6/quillmar/widgets/UserDialogs.h
    src/qt6/quillmar/widgets/UserDialogs.cpp
    src/qt6/quillmar/widgets/PropertiesWidget.h
    src/qt6/quillmar/widgets/PropertiesWidget.cpp
    src/qt6/quillmar/widgets/AiChatDockWidget.h
    src/qt6/quillmar/widgets/AiChatDockWidget.cpp)
# The panel reads the model and the pattern detector directly.
list(APPEND QUILLMAR_WIDGETS_LIBS quillmar_analysis)

quillmar_test(tst_propertieswidget
    SOURCES tests/widgets/tst_propertieswidget.cpp
    LIBS quillmar_widgets)
