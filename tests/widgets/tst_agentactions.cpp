// Agent mode of the chat dock: the JSON objects found in a finished reply and what each does
// through the domain author: counters, chat lines, errors, the finalize summary, whole modules.

#include "widgets/AiChatDockWidget.h"

#include "TestSupport.h"
#include "agent/AiTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace quillmar;

namespace quillmar {

class TestAgentActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<AiChatDockWidget> m_dock;

    AiChatDockWidget &dock() { return *m_dock; }

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
    }

    void init()
    {
        test::resetProcessState();
        test::resetAiSettings();
        m_dock = std::make_unique<AiChatDockWidget>();
    }

    void cleanup() { m_dock.reset(); }

    void candidates_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("candidates");

        const QString create = QStringLiteral(R"({"action":"create_domain","name":"A"})");
        const QString structure = QStringLiteral(R"({"action":"add_structure","name":"S"})");

        QTest::newRow("no candidates") << "Plain text with { braces } and \"action\": words." << QStringList{};
        QTest::newRow("json fence") << "Here:\n```json\n" + create + "\n```\nDone." << QStringList{create};
        QTest::newRow("unlabelled fence") << "```\n" + create + "\n```" << QStringList{create};
        QTest::newRow("blank lines after the label") << "```json \n\n" + create + "  \n```" << QStringList{create};
        QTest::newRow("closing fence on the object's line") << "```json\n" + create + "```" << QStringList{create};
        QTest::newRow("fenced object without action") << "```json\n{\"name\":\"M\",\"structures\":[]}\n```"
                                                      << QStringList{"{\"name\":\"M\",\"structures\":[]}"};
        QTest::newRow("fenced then bare after the fence") << "```json\n" + create + "\n```\nNow " + structure
                                                          << QStringList{create, structure};
        // The fenced pass runs first, whatever stands first in the text.
        QTest::newRow("bare before fence comes second") << structure + "\n```json\n" + create + "\n```"
                                                        << QStringList{create, structure};
        QTest::newRow("indented object in fence") << "```json\n  " + create + "\n```" << QStringList{};
        QTest::newRow("idl label") << "```idl\n" + create + "\n```" << QStringList{};
        QTest::newRow("label in capitals") << "```JSON\n" + create + "\n```" << QStringList{};
        QTest::newRow("backtick inside fenced object")
            << "```json\n{\"action\":\"create_domain\",\"description\":\"see `x`\"}\n```" << QStringList{};
        // Taken as one candidate, which then does not parse.
        QTest::newRow("two objects in one block") << "```json\n" + create + "\n" + structure + "\n```"
                                                  << QStringList{create + "\n" + structure};
        QTest::newRow("bare after a closed code block") << "```cpp\nint x{1};\n```\n" + structure
                                                        << QStringList{structure};
        QTest::newRow("bare with spaces and line breaks") << "{ \n  \"action\" :\"finalize_domain\" }"
                                                          << QStringList{"{ \n  \"action\" :\"finalize_domain\" }"};
        QTest::newRow("action not the first key") << "{\"name\":\"A\",\"action\":\"create_domain\"}" << QStringList{};
        QTest::newRow("braces and quotes inside strings")
            << "x {\"action\":\"add_structure\",\"description\":\"a } b { \\\"q}\\\" }\"} y"
            << QStringList{"{\"action\":\"add_structure\",\"description\":\"a } b { \\\"q}\\\" }\"}"};
        QTest::newRow("escaped backslash before closing quote")
            << "{\"action\":\"add_topic\",\"description\":\"c:\\\\\"} tail}"
            << QStringList{"{\"action\":\"add_topic\",\"description\":\"c:\\\\\"}"};
        QTest::newRow("fence text inside a bare string") << "{\"action\":\"add_topic\",\"description\":\"``` \"}"
                                                         << QStringList{"{\"action\":\"add_topic\",\"description\":\"``` \"}"};
        QTest::newRow("unterminated bare object") << "{\"action\":\"add_topic\",\"x\":{\"y\":1}" << QStringList{};
        QTest::newRow("duplicates kept") << structure + " and " + structure << QStringList{structure, structure};
        QTest::newRow("nested action after the outer one")
            << "{\"action\":\"outer\",\"inner\":{\"action\":\"inner\"}}"
            << QStringList{"{\"action\":\"outer\",\"inner\":{\"action\":\"inner\"}}", "{\"action\":\"inner\"}"};
        QTest::newRow("bare after an unclosed fence") << "```\n" + structure << QStringList{};
    }

    void candidates()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, candidates);
        QCOMPARE(AiChatDockWidget::jsonCandidates(reply), candidates);
    }
};

} // namespace quillmar

QTEST_MAIN(quillmar::TestAgentActions)
#include "tst_agentactions.moc"
