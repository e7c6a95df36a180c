# The assistant's chat: model context texts, the chat dock with its markdown rendering and the
# message flow.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network)

list(APPEND QUILLMAR_AGENT_SOURCES
    src/qt6/quillmar/agent/ModelContextBuilder.h
    src/qt6/quillmar/agent/ModelContextBuilder.cpp)

list(APPEND QUILLMAR_WIDGETS_SOURCES
    src/qt6/quillmar/widgets/AiChatDockWidget.h
    src/qt6/quillmar/widgets/AiChatDockWidget.cpp
    src/qt6/quillmar/widgets/AiChatDockWidgetFlow.cpp
    src/qt6/quillmar/widgets/AiChatDockWidgetMarkdown.cpp
    src/qt6/quillmar/widgets/AiChatDockWidgetAgent.cpp)
# The main window's component lists the dock too.
list(REMOVE_DUPLICATES QUILLMAR_WIDGETS_SOURCES)
list(APPEND QUILLMAR_WIDGETS_LIBS Qt6::Widgets)

quillmar_test(tst_modelcontextbuilder
    SOURCES tests/agent/tst_modelcontextbuilder.cpp
    LIBS quillmar_agent)
quillmar_test(tst_markdown
    SOURCES tests/widgets/tst_markdown.cpp
    LIBS quillmar_widgets)
quillmar_test(tst_aichatdock
    SOURCES tests/widgets/tst_aichatdock.cpp tests/agent/AiTestSupport.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_widgets quillmar_fakes)
quillmar_test(tst_agentactions
    SOURCES tests/widgets/tst_agentactions.cpp tests/agent/AiTestSupport.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_widgets)

# Agent mode end to end: a reply of the local server changes the open project and writes files.
quillmar_test(tst_agentmode
    SOURCES tests/e2e/tst_agentmode.cpp tests/agent/AiTestSupport.h tests/widgets/ScriptedDialogs.h
    LIBS quillmar_ui quillmar_import quillmar_fakes)
