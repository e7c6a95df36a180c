# Domain authoring in Agent mode: the domain module record, the domain author with its module
# files, and the web page fetch.
find_package(Qt6 REQUIRED COMPONENTS Network)

list(APPEND QUILLMAR_AGENT_SOURCES
    src/qt6/quillmar/agent/DomainModule.h
    src/qt6/quillmar/agent/DomainModule.cpp
    src/qt6/quillmar/agent/DomainAuthor.h
    src/qt6/quillmar/agent/DomainAuthor.cpp)
list(APPEND QUILLMAR_AGENT_LIBS Qt6::Network)

quillmar_test(tst_domainmodule
    SOURCES tests/agent/tst_domainmodule.cpp tests/agent/DomainModuleText.h
    LIBS quillmar_agent)
quillmar_test(tst_domainauthor
    SOURCES tests/agent/tst_domainauthor.cpp tests/agent/DomainModuleText.h
    LIBS quillmar_agent)
quillmar_test(tst_domainmodulefiles
    SOURCES tests/agent/tst_domainmodulefiles.cpp
    LIBS quillmar_agent)
quillmar_test(tst_webpagefetch
    SOURCES tests/agent/tst_webpagefetch.cpp
    LIBS quillmar_agent quillmar_fakes)
