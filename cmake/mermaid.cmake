# Mermaid diagram texts and HTML pages (analysis layer) and the preview widget.
list(APPEND QUILLMAR_ANALYSIS_SOURCES
    src/qt6/quillmar/model/MermaidExporter.h
    src/qt6/quillmar/model/MermaidExporter.cpp)

find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets Network)
list(APPEND QUILLMAR_WIDGETS_SOURCES
    src/qt6/quillmar/widgets/UserDialogs.h
    src/qt6/quillmar/widgets/UserDialogs.cpp
    src/qt6/quillmar/widgets/MermaidPreviewWidget.h
    src/qt6/quillmar/widgets/MermaidPreviewWidget.cpp)
list(APPEND QUILLMAR_WIDGETS_LIBS Qt6::WebEngineWidgets)

quillmar_test(tst_mermaidexporter
    SOURCES tests/model/tst_mermaidexporter.cpp tests/model/MermaidModelParts.h
    LIBS quillmar_analysis)

quillmar_test(tst_mermaidhtml
    SOURCES tests/model/tst_mermaidhtml.cpp
    LIBS quillmar_analysis quillmar_import)

# The pages are rendered by Mermaid 10 from the npm registry, served on 127.0.0.1 by the
# tests; scripts/setup installs it, and a build that lacks it installs it here.
set(QUILLMAR_MERMAID_DIR "${CMAKE_BINARY_DIR}/mermaid" CACHE PATH
    "Folder holding node_modules/mermaid for the rendering tests")
add_custom_command(
    OUTPUT "${QUILLMAR_MERMAID_DIR}/node_modules/mermaid/package.json"
    COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/setup-mermaid" "${QUILLMAR_MERMAID_DIR}"
    COMMENT "Installing Mermaid for the rendering tests")
add_custom_target(quillmar_mermaid_module ALL
    DEPENDS "${QUILLMAR_MERMAID_DIR}/node_modules/mermaid/package.json")

quillmar_test(tst_mermaidrender
    SOURCES tests/model/tst_mermaidrender.cpp tests/model/MermaidModelParts.h
        tests/fakes/MermaidServer.h
    LIBS quillmar_analysis quillmar_import Qt6::WebEngineWidgets Qt6::Network)
quillmar_test(tst_mermaidpreviewwidget
    SOURCES tests/widgets/tst_mermaidpreviewwidget.cpp tests/fakes/MermaidServer.h
    LIBS quillmar_widgets Qt6::Network)
foreach(test tst_mermaidrender tst_mermaidpreviewwidget)
    target_compile_definitions(${test} PRIVATE
        QUILLMAR_MERMAID_DIST="${QUILLMAR_MERMAID_DIR}/node_modules/mermaid/dist")
    add_dependencies(${test} quillmar_mermaid_module)
    # Chromium's sandbox refuses to start as root, which CI is.
    set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
    if(QUILLMAR_SANITIZE)
        # Chromium inside Qt WebEngine frees some of its own objects with a sized delete of
        # another size; AddressSanitizer cannot suppress that report by library, so the programs
        # that start the web engine go without this one check (scripts/lsan.supp has its leaks).
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
    endif()
endforeach()
