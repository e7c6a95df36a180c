# quillmar: program entry, command line and log message handler.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(quillmar_log STATIC src/qt6/quillmar/main/MessageHandler.cpp)
target_include_directories(quillmar_log PUBLIC ${QUILLMAR_SRC})
target_link_libraries(quillmar_log PUBLIC Qt6::Core)

# The headless export and the window (quillmar_ui, built from the window's components).
add_executable(quillmar src/qt6/quillmar/main/main.cpp)
target_link_libraries(quillmar PRIVATE quillmar_log quillmar_ui quillmar_import quillmar_analysis Qt6::Widgets)

# Logs the messages named on its command line through the handler, for the handler's tests.
add_executable(quillmar_logprobe tests/main/logprobe.cpp)
target_link_libraries(quillmar_logprobe PRIVATE quillmar_log)

quillmar_test(tst_messagehandler SOURCES tests/main/tst_messagehandler.cpp LIBS quillmar_log util)
target_compile_definitions(tst_messagehandler PRIVATE QUILLMAR_LOGPROBE="$<TARGET_FILE:quillmar_logprobe>")
add_dependencies(tst_messagehandler quillmar_logprobe)

quillmar_test(tst_commandline SOURCES tests/main/tst_commandline.cpp LIBS quillmar_import)
target_compile_definitions(tst_commandline PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_commandline quillmar)

# Killed runs, full disks and unwritable names on the headless road (uses strace and tmpfs
# where the machine allows them).
quillmar_test(tst_exportfailures SOURCES tests/main/tst_exportfailures.cpp)
target_compile_definitions(tst_exportfailures PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
target_include_directories(tst_exportfailures PRIVATE ${QUILLMAR_SRC})
add_dependencies(tst_exportfailures quillmar)

# Damaged copies of small projects on the headless road: every file that cannot be read fails
# the run, named with where it broke, and what loaded is written.
quillmar_test(tst_damagedfiles SOURCES tests/main/tst_damagedfiles.cpp)
target_compile_definitions(tst_damagedfiles PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
target_include_directories(tst_damagedfiles PRIVATE ${QUILLMAR_SRC})
add_dependencies(tst_damagedfiles quillmar)

# Input that used to pass for good (a folder in a project file's place, a link that leads
# nowhere, a stub naming no file, an outside entity, a domain listed twice, a bad byte across
# the reader's blocks): each fails the run with one line naming file, place and reason.
quillmar_test(tst_badinput SOURCES tests/main/tst_badinput.cpp)
target_compile_definitions(tst_badinput PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
target_include_directories(tst_badinput PRIVATE ${QUILLMAR_SRC})
add_dependencies(tst_badinput quillmar)
