// Agent mode of the chat dock: the JSON objects found in a finished reply and what each does
// through the domain author: counters, chat lines, errors, the finalize summary, whole modules.

#include "widgets/AiChatDockWidget.h"

#include "agent/DomainAuthor.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include "TestSupport.h"
#include "agent/AiTestSupport.h"
#include "widgets/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quillmar;

namespace quillmar {

// Each data row runs against a dock of its own: init() builds it, the test feeds reply text
// through apply(), and cleanup() takes it down. Results are read from outside the domain author:
// the plain text of the chat view, the six counters, the domainSubsystemCreated signal and the
// files on disk. The temporary folder is the one thing shared by all rows, so init(), projectIn()
// and some tests clear the folders they reuse before they rely on them being empty.
class TestAgentActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Null outside the span from init() to cleanup(). Declared before the dialogs, it would be
    // destroyed after them if left to member order, which is why cleanup() resets both by hand.
    std::unique_ptr<AiChatDockWidget> m_dock;
    // Every question of the dock is answered from a script; none reaches the screen.
    std::unique_ptr<test::ScriptedDialogs> m_dialogs;

    // Valid only while init() has built a dock and cleanup() has not yet run; it dereferences
    // without a check.
    AiChatDockWidget &dock() { return *m_dock; }

    // Splits the chat view's text at line feeds and drops empty pieces, so spacing between
    // messages does not matter and a message of several lines gives several entries. A line feed
    // at the end of a quoted name vanishes too: the refusal of "Nav\n" is expected as "Invalid
    // module name: Nav".
    QStringList lines() const
    {
        return m_dock->chatView->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // enumerations, structures, topics, use cases, interactions, relationships
    QList<int> counters() const
    {
        // Rows compare this list by position, so a change of order here must be made in every
        // expected list as well. {0, 0, 1, 0, 0, 0} means one topic.
        return {m_dock->enumerationCount, m_dock->structureCount,  m_dock->topicCount,
                m_dock->useCaseCount,     m_dock->interactionCount, m_dock->relationshipCount};
    }

    // Hands a finished reply to the dock in one go. The result tells whether some object of the
    // reply was applied, not whether all were: a create followed by a refused addition still gives
    // true.
    bool apply(const QString &reply) { return m_dock->extractAndProcessDomainJson(reply); }

    // Projects without a path get their modules below this folder, in ldm-domains. Tests compare
    // against it to see both that the default was used and that it was left alone.
    QString home() const { return m_tmp.filePath(QStringLiteral("home")); }

    // A project whose source file lies in a fresh folder of the temporary folder.
    RhapsodyProject::Ptr projectIn(const QString &folder)
    {
        // Only the folder is made on disk; Model.rpyx is just a path and no such file is written.
        // A test can therefore expect the folder listing to stay empty when the dock refuses to
        // write.
        auto project = std::make_shared<RhapsodyProject>();
        project->name = folder;
        const QString dir = m_tmp.filePath(folder);
        // Rows of one test use the same folder name and the temporary folder outlives them, so
        // output of an earlier row has to go first. Otherwise a leftover Nav folder would count as
        // an existing module.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        project->sourceFile = dir + QStringLiteral("/Model.rpyx");
        return project;
    }

    // The chat lines of a successful create_domain in their order: the package summary first, the
    // line naming PIM or PSM last. The counts default to zero because a new domain starts empty. A
    // whole module prints the summary without that last line, so wholeModule() spells its lines
    // out instead of using this helper.
    static QStringList createdLines(const QString &name, const QString &kind, int types = 0, int classes = 0,
                                    int useCases = 0, int actors = 0)
    {
        // The text carries one number or name per line, and the last line fills %1 and %2 in a
        // single call, so a name containing a percent sign would not be substituted a second time.
        return {QStringLiteral("\u271A Created domain subsystem '%1' with:").arg(name),
                QStringLiteral("\u2022 %1 types/enumerations").arg(types),
                QStringLiteral("\u2022 %1 classes/structures").arg(classes),
                QStringLiteral("\u2022 %1 use cases").arg(useCases),
                QStringLiteral("\u2022 %1 actors").arg(actors),
                QStringLiteral("\u2692 Creating %1 domain: **%2**").arg(kind, name)};
    }

    // Printed for a whole module as soon as it has a non-empty name, before the name is checked. A
    // refused module such as "../Alarms" therefore shows this line and then the error.
    static QString detected(const QString &name)
    {
        return QStringLiteral("\u25A3 Domain module **%1** detected. Processing...").arg(name);
    }

    // Adds just the sign in front. Reports from the domain author carry "Domain authoring error: "
    // as part of the text passed in, while the dock's own complaints, such as a missing name, do
    // not.
    static QString error(const QString &text) { return QStringLiteral("\u26A0 ") + text; }

private slots:
    // Runs once, before the first dock exists, so that no dock is built against the real user's
    // environment. If the check fails here, Qt Test runs none of the test functions.
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
    }

    // Runs before every data row. Settings are reset before the dock is constructed, so nothing an
    // earlier row changed can reach the new one, and the dialogs are installed first so that even
    // a question asked during construction is answered by the script.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        test::resetAiSettings();
        // A domain finalized by an earlier row would still lie here, and a second "Nav" would then
        // meet the question about replacing an existing folder instead of being written straight
        // away.
        QDir(home() + QStringLiteral("/ldm-domains")).removeRecursively();
        m_dialogs = std::make_unique<test::ScriptedDialogs>();
        m_dock = std::make_unique<AiChatDockWidget>();
    }

    void cleanup()
    {
        // The dock goes first, while the scripted dialogs are still installed. The destructor of
        // ScriptedDialogs sets the dialog instance to null, so the other order would leave the
        // dock's own teardown without a script.
        m_dock.reset();
        m_dialogs.reset();
    }

    // Rows state the exact substrings jsonCandidates() cuts out of a reply, in order. Whether a
    // candidate is valid JSON or a known action is decided later, so some expected candidates are
    // not parseable at all.
    void candidates_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("candidates");

        // Raw strings keep the JSON readable. Both objects have "action" as their first key, which
        // a bare object needs in order to be found; a fenced one does not.
        const QString create = QStringLiteral(R"({"action":"create_domain","name":"A"})");
        const QString structure = QStringLiteral(R"({"action":"add_structure","name":"S"})");

        // A pair of braces is not enough outside a fence, and neither is the word "action" in
        // quotes elsewhere in the text.
        QTest::newRow("no candidates") << "Plain text with { braces } and \"action\": words." << QStringList{};
        QTest::newRow("json fence") << "Here:\n```json\n" + create + "\n```\nDone." << QStringList{create};
        QTest::newRow("unlabelled fence") << "```\n" + create + "\n```" << QStringList{create};
        // Blanks after the label, empty lines before the object and spaces behind it are all
        // stripped, so the candidate is the bare object text.
        QTest::newRow("blank lines after the label") << "```json \n\n" + create + "  \n```" << QStringList{create};
        QTest::newRow("closing fence on the object's line") << "```json\n" + create + "```" << QStringList{create};
        // Whole modules arrive this way: they carry no "action", so the fence is what marks them
        // as data.
        QTest::newRow("fenced object without action") << "```json\n{\"name\":\"M\",\"structures\":[]}\n```"
                                                      << QStringList{"{\"name\":\"M\",\"structures\":[]}"};
        QTest::newRow("fenced then bare after the fence") << "```json\n" + create + "\n```\nNow " + structure
                                                          << QStringList{create, structure};
        // The fenced pass runs first, whatever stands first in the text.
        QTest::newRow("bare before fence comes second") << structure + "\n```json\n" + create + "\n```"
                                                        << QStringList{create, structure};
        // Two spaces before the object are enough to lose it: the fenced pass wants the object at
        // the start of the line, and the bare pass does not look inside fenced text. The array row
        // further down does accept indented objects, because there the bracket comes first.
        QTest::newRow("indented object in fence") << "```json\n  " + create + "\n```" << QStringList{};
        // A block with another label is code to be shown, not data. Its object is not picked up by
        // the bare pass either, although it begins with "action". Labels are compared with case,
        // as the next row shows.
        QTest::newRow("idl label") << "```idl\n" + create + "\n```" << QStringList{};
        QTest::newRow("label in capitals") << "```JSON\n" + create + "\n```" << QStringList{};
        // A backtick anywhere in the fenced object makes the block no candidate at all, even
        // inside a string value.
        QTest::newRow("backtick inside fenced object")
            << "```json\n{\"action\":\"create_domain\",\"description\":\"see `x`\"}\n```" << QStringList{};
        // Several objects in one block: each is a candidate of its own, in order.
        QTest::newRow("two objects in one block") << "```json\n" + create + "\n" + structure + "\n```"
                                                  << QStringList{create, structure};
        QTest::newRow("objects with commas between") << "```json\n" + create + ",\n" + structure + "\n```"
                                                     << QStringList{create, structure};
        QTest::newRow("array of objects") << "```json\n[\n  " + create + ",\n  " + structure + "\n]\n```"
                                          << QStringList{create, structure};
        QTest::newRow("array on one line, unlabelled") << "```\n[" + create + "," + structure + "]\n```"
                                                       << QStringList{create, structure};
        // A block of another shape stays one candidate for the parser to judge.
        QTest::newRow("text between objects") << "```json\n" + create + "\nand\n" + structure + "\n```"
                                              << QStringList{create + "\nand\n" + structure};
        // An array that holds no objects is not split; it goes on as one piece, like the block
        // with text between its objects.
        QTest::newRow("array of numbers") << "```json\n[1, 2]\n```" << QStringList{"[1, 2]"};
        // The closed block is passed over as a whole, including the braces of x{1}, and the search
        // for bare objects goes on behind it.
        QTest::newRow("bare after a closed code block") << "```cpp\nint x{1};\n```\n" + structure
                                                        << QStringList{structure};
        // White space is allowed between the brace, the key and the colon, and it is kept in the
        // candidate as written.
        QTest::newRow("bare with spaces and line breaks") << "{ \n  \"action\" :\"finalize_domain\" }"
                                                          << QStringList{"{ \n  \"action\" :\"finalize_domain\" }"};
        // A bare object has to start with its "action" key. With "name" in front, the same content
        // is taken for ordinary text.
        QTest::newRow("action not the first key") << "{\"name\":\"A\",\"action\":\"create_domain\"}" << QStringList{};
        // The end of a bare object is found by counting braces outside strings. The string here
        // holds "a } b {", an escaped quote, "q}" and another brace; none of them counts, and the
        // escaped quotes do not end the string, so the object closes at the brace right before "
        // y".
        QTest::newRow("braces and quotes inside strings")
            << "x {\"action\":\"add_structure\",\"description\":\"a } b { \\\"q}\\\" }\"} y"
            << QStringList{"{\"action\":\"add_structure\",\"description\":\"a } b { \\\"q}\\\" }\"}"};
        // The reply holds c: followed by two backslashes and a quote. The first backslash escapes
        // the second, so the quote does end the string and the next brace ends the object.
        // Treating the quote as escaped would run on to the brace after "tail".
        QTest::newRow("escaped backslash before closing quote")
            << "{\"action\":\"add_topic\",\"description\":\"c:\\\\\"} tail}"
            << QStringList{"{\"action\":\"add_topic\",\"description\":\"c:\\\\\"}"};
        // Three backticks inside a string open no code block. If they did, this object would be
        // lost like the one behind an unclosed fence in the last row.
        QTest::newRow("fence text inside a bare string") << "{\"action\":\"add_topic\",\"description\":\"``` \"}"
                                                         << QStringList{"{\"action\":\"add_topic\",\"description\":\"``` \"}"};
        // The depth goes 1, 2 and back to 1, but not to 0 before the text ends, so nothing is
        // returned rather than a cut-off object.
        QTest::newRow("unterminated bare object") << "{\"action\":\"add_topic\",\"x\":{\"y\":1}" << QStringList{};
        // No duplicates are removed: repeating an action in a reply means applying it twice.
        QTest::newRow("duplicates kept") << structure + " and " + structure << QStringList{structure, structure};
        // The search also looks inside an object it has already taken, so the nested action
        // follows the outer one as a candidate of its own.
        QTest::newRow("nested action after the outer one")
            << "{\"action\":\"outer\",\"inner\":{\"action\":\"inner\"}}"
            << QStringList{"{\"action\":\"outer\",\"inner\":{\"action\":\"inner\"}}", "{\"action\":\"inner\"}"};
        // Without a closing fence the rest of the reply counts as code, which keeps a
        // half-finished block from being applied.
        QTest::newRow("bare after an unclosed fence") << "```\n" + structure << QStringList{};
    }

    void candidates()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, candidates);
        // Called through the class, so the extraction depends on the reply text alone and not on
        // the dock's project, mode or active domain.
        QCOMPARE(AiChatDockWidget::jsonCandidates(reply), candidates);
    }

    // The author's reports reach the chat through the dock's slots.
    void authorReportsReachTheChat()
    {
        // The signals are emitted directly on the author, so this covers the wiring and the
        // wording without a download or a file being written. "page text" has nine characters,
        // which is the count expected below.
        emit dock().domainAuthor->fetchComplete(QStringLiteral("page text"));
        emit dock().domainAuthor->errorOccurred(QStringLiteral("broken"));
        emit dock().domainAuthor->moduleSaved(QStringLiteral("/m/Nav"));
        QCOMPARE(lines(), (QStringList{QStringLiteral("\u2B07 Fetched 9 characters of content"),
                                       error("Domain authoring error: broken"),
                                       QStringLiteral("\u270E Domain module saved to: /m/Nav")}));
        // Three lines appear in the view, yet the conversation ends up with a single message: what
        // the chat shows and what the conversation keeps are not the same.
        QCOMPARE(dock().conversation->messages.size(), 1);
    }

    // A row gives a reply, the chat lines it should leave, the six counters afterwards and the
    // result of apply(). Additions that succeed print nothing, so the expected lines of a
    // successful run are just those of its create_domain.
    void actions_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expectedLines");
        QTest::addColumn<QList<int>>("expectedCounters");
        QTest::addColumn<bool>("result");

        const QString create = QStringLiteral(R"({"action":"create_domain","name":"Nav","description":"Navigation"})");
        const QList<int> none{0, 0, 0, 0, 0, 0};

        QTest::newRow("create, PSM without model type") << create << createdLines("Nav", "PSM") << none << true;
        // The model type is compared without regard to case but as a whole: "PIM" is taken, while
        // "pim model" in the next row falls back to PSM, the same as when the key is absent.
        QTest::newRow("create, PIM in capitals")
            << R"({"action":"create_domain","name":"Nav","modelType":"PIM"})" << createdLines("Nav", "PIM") << none << true;
        QTest::newRow("create, other model type")
            << R"({"action":"create_domain","name":"Nav","modelType":"pim model"})" << createdLines("Nav", "PSM") << none
            << true;
        QTest::newRow("create, no name") << R"({"action":"create_domain","description":"x"})"
                                         << QStringList{error("Domain creation requires a name")} << none << false;
        // A number is not turned into text; it counts as no name at all and gives the dock's own
        // message instead of the author's refusal of a bad name.
        QTest::newRow("create, name not a string") << R"({"action":"create_domain","name":7})"
                                                   << QStringList{error("Domain creation requires a name")} << none
                                                   << false;
        QTest::newRow("create, path in the name") << R"({"action":"create_domain","name":"../../etc"})"
                                                  << QStringList{error("Domain authoring error: Invalid module name: ../../etc")} << none << false;
        QTest::newRow("create, leading digit") << R"({"action":"create_domain","name":"9Nav"})"
                                               << QStringList{error("Domain authoring error: Invalid module name: 9Nav")} << none << false;
        QTest::newRow("create, blank inside") << R"({"action":"create_domain","name":"Nav Data"})"
                                              << QStringList{error("Domain authoring error: Invalid module name: Nav Data")} << none << false;
        // The name is matched whole: a line feed at its end is no identifier character.
        QTest::newRow("create, line feed at the end") << R"({"action":"create_domain","name":"Nav\n"})"
                                                      << QStringList{error("Domain authoring error: Invalid module name: Nav")}
                                                      << none << false;
        // The name is N plus 299 letters, 300 characters against a limit of 128. The message
        // quotes the first 40 of them, N and 39 letters, and ends with dots, so a huge name cannot
        // flood the chat.
        QTest::newRow("create, over-long name")
            << QStringLiteral(R"({"action":"create_domain","name":"N%1"})").arg(QString(299, QLatin1Char('a')))
            << QStringList{error("Domain authoring error: Invalid module name: longer than 128 characters: N")
                           + QString(39, QLatin1Char('a')) + QStringLiteral("...")}
            << none << false;
        // Nav is active when the second create_domain is refused. The refusal also closes Nav, so
        // the topic after it finds no domain rather than landing in the wrong package. The result
        // stays true because the first object was applied.
        QTest::newRow("refused name ends the run")
            << create + R"( {"action":"create_domain","name":"Nav/x"} {"action":"add_topic","name":"KC_A"})"
            << createdLines("Nav", "PSM")
                   + QStringList{error("Domain authoring error: Invalid module name: Nav/x"),
                                 error("No active domain - create one first")}
            << none << true;
        QTest::newRow("add without a domain") << R"({"action":"add_structure","name":"S"})"
                                              << QStringList{error("No active domain - create one first")} << none
                                              << false;
        QTest::newRow("finalize without a domain") << R"({"action":"finalize_domain"})"
                                                   << QStringList{error("No active domain to finalize")} << none << false;
        // An unknown action is passed over in silence: no line in the chat, and false because
        // nothing was applied.
        QTest::newRow("unknown action") << R"({"action":"delete_domain","name":"Nav"})" << QStringList{} << none << false;
        QTest::newRow("action names are exact") << R"({"action":"Create_Domain","name":"Nav"})" << QStringList{} << none
                                                << false;
        // Standing outside a fence and without "action", this object is not even a candidate, so
        // it cannot be mistaken for a whole module.
        QTest::newRow("neither action nor module") << R"({"name":"Nav"})" << QStringList{} << none << false;
        QTest::newRow("no candidates") << "Nothing to do." << QStringList{} << none << false;

        // Both structures come before the relationship, because a relationship is refused when its
        // source class is missing. Two add_structure objects make the second counter 2, while the
        // other five kinds occur once each.
        const QString everything = create + QStringLiteral(R"(
{"action":"add_enumeration","name":"T_Mode","values":[{"name":"L_On"},{"name":"L_Off","description":"off"}]}
{"action":"add_structure","name":"C_Route","abstract":true,"attributes":[{"name":"id","type":"T_Id","key":true}]}
{"action":"add_structure","name":"C_Leg","attributes":[{"name":"length","type":"double","optional":true}]}
{"action":"add_topic","name":"KC_Route","structType":"C_Route"}
{"action":"add_use_case","name":"Plan","actors":["Driver","Planner"],"steps":["Pick","Go"]}
{"action":"add_interaction","name":"Ask","messages":[{"from":"A","to":"B","message":"m","topic":"KC_Route"}]}
{"action":"add_relationship","source":"C_Route","target":"C_Leg","type":"composition"}
)");
        QTest::newRow("every add action counts") << everything << createdLines("Nav", "PSM") << QList<int>{1, 2, 1, 1, 1, 1}
                                                 << true;
        // Neither class exists, but only the source is reported. Counters follow what the author
        // accepted, not what the reply asked for.
        QTest::newRow("refused relationship does not count")
            << create + R"( {"action":"add_relationship","source":"C_Nowhere","target":"C_Leg"})"
            << createdLines("Nav", "PSM") + QStringList{error("Domain authoring error: Source class not found: C_Nowhere")}
            << none << true;
        // Same name again: the run goes on, its counters kept.
        QTest::newRow("duplicate create") << create + R"( {"action":"add_topic","name":"KC_A","structType":"C_A"} )" + create
                                          << createdLines("Nav", "PSM") << QList<int>{0, 0, 1, 0, 0, 0} << true;
        // The topic added to Nav raises the topic counter to 1, and creating Map sets it back to
        // 0. The same name again, as in the row above, does neither: no second set of lines and no
        // reset.
        QStringList restarted = createdLines("Nav", "PSM") + createdLines("Map", "PSM");
        QTest::newRow("another create starts over")
            << create + R"( {"action":"add_topic","name":"KC_A","structType":"C_A"} {"action":"create_domain","name":"Map"})"
            << restarted << none << true;
        // The bad object is skipped, the next one still applied.
        QTest::newRow("invalid json skipped") << "```json\n{\"action\": \"create_domain\", name}\n```\n" + create
                                              << createdLines("Nav", "PSM") << none << true;
    }

    void actions()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expectedLines);
        QFETCH(QList<int>, expectedCounters);
        QFETCH(bool, result);
        // Must be set before apply(), since the message is written while the reply is processed.
        // Qt Test fails a test whose ignored message does not turn up, so this is done for the one
        // row that produces it.
        if (QByteArray(QTest::currentDataTag()) == "invalid json skipped")
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Skipping invalid JSON: .* at offset \\d+$")));
        QCOMPARE(apply(reply), result);
        QCOMPARE(lines(), expectedLines);
        QCOMPARE(counters(), expectedCounters);
    }

    // The stereotype is lower case whatever the spelling in the reply, and any value other than
    // pim in some casing gives psm.
    void modelTypeOfTheNewPackage_data()
    {
        QTest::addColumn<QString>("modelType");
        QTest::addColumn<QString>("stereotype");
        QTest::newRow("pim") << "pim" << "pim";
        QTest::newRow("Pim") << "Pim" << "pim";
        QTest::newRow("psm") << "psm" << "psm";
        QTest::newRow("other") << "platform" << "psm";
    }

    void modelTypeOfTheNewPackage()
    {
        QFETCH(QString, modelType);
        QFETCH(QString, stereotype);
        // The spy has to exist before apply(), because the signal is emitted during that call.
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav","modelType":"%1"})").arg(modelType)));
        QCOMPARE(created.count(), 1);
        const auto package = created.first().first().value<RhapsodySubsystem::Ptr>();
        // The signal carries the very package the author goes on filling, not a copy, so later
        // additions show up in what the receiver holds.
        QCOMPARE(package, dock().domainAuthor->activeSubsystem());
        // The list is compared in order: "domain" first, the model type second.
        QCOMPARE(package->stereotypes, (QStringList{"domain", stereotype}));
    }

    // The summary names the accepted additions in a fixed order, each count as it stands.
    void finalizeSummary_data()
    {
        // A kind that was not added is left out of the summary, and the plural is used even for
        // one, as in "1 topics".
        QTest::addColumn<QString>("additions");
        QTest::addColumn<QString>("summary");
        QTest::newRow("nothing") << "" << "empty";
        QTest::newRow("one topic") << R"({"action":"add_topic","name":"KC_A","structType":"C_A"})" << "1 topics";
        // The additions come in a different order from the summary, so a summary that followed the
        // reply would fail. An enumeration without values and an interaction without messages are
        // accepted and counted.
        QTest::newRow("all kinds, order fixed")
            << R"({"action":"add_interaction","name":"I","messages":[]}
                  {"action":"add_use_case","name":"U","actors":["A"]}
                  {"action":"add_structure","name":"C_B"}
                  {"action":"add_structure","name":"C_A"}
                  {"action":"add_relationship","source":"C_A","target":"C_B"}
                  {"action":"add_topic","name":"KC_A","structType":"C_A"}
                  {"action":"add_enumeration","name":"T_E","values":[{"name":"L_X"}]}
                  {"action":"add_enumeration","name":"T_F","values":[]})"
            << "2 enums, 2 structs, 1 topics, 1 relationships, 1 use cases, 1 interactions";
        QTest::newRow("refused addition not counted")
            << R"({"action":"add_structure","name":"C_A"}
                  {"action":"add_relationship","source":"C_A","target":"C_Missing"})"
            << "1 structs";
    }

    void finalizeSummary()
    {
        QFETCH(QString, additions);
        QFETCH(QString, summary);
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"})")));
        // The result is left unchecked because one row adds nothing, which gives false. What was
        // accepted shows in the summary instead.
        apply(additions);
        // Taken after the additions, so that cutting off this many lines leaves just what
        // finalize_domain printed: the author's report of the folder first, the dock's summary
        // second.
        const QStringList before = lines();
        QVERIFY(apply(QStringLiteral(R"({"action":"finalize_domain"})")));
        const QString folder = home() + QStringLiteral("/ldm-domains/Nav");
        QCOMPARE(lines().mid(before.size()),
                 (QStringList{QStringLiteral("\u270E Domain module saved to: ") + folder,
                              QStringLiteral("\u2714 Domain **Nav** created: ") + summary}));
        // The file name joins the module name and the model type. No modelType was given, so it is
        // PSM.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/IDL/Nav_PSM.idl")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/README.md")));
        QVERIFY(!dock().domainAuthor->activeSubsystem());
        // The run is over: the next addition needs a new domain.
        QVERIFY(!apply(QStringLiteral(R"({"action":"add_topic","name":"KC_B"})")));
        QCOMPARE(lines().last(), error("No active domain - create one first"));
    }

    // A folder that cannot be made: the author's error, no success line, the run still open.
    void finalizeFailure()
    {
        const auto project = projectIn(QStringLiteral("blocked"));
        const QString ldm = QFileInfo(project->sourceFile).dir().filePath(QStringLiteral("ldm"));
        // A plain file named ldm takes the place where the folder ldm/custom would have to be
        // made. Creating that folder then fails for any user, which taking away write permission
        // would not ensure.
        QFile blocker(ldm);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dock().setProject(project, project->sourceFile);
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"})")));
        const int before = lines().size();
        QVERIFY(!apply(QStringLiteral(R"({"action":"finalize_domain"})")));
        const QStringList added = lines().mid(before);
        QCOMPARE(added.size(), 1);
        QVERIFY2(added.first().startsWith(error("Domain authoring error: ")), qPrintable(added.first()));
        QVERIFY(added.first().contains(ldm + QStringLiteral("/custom")));
        // The package and the module data survive the failed attempt, so finalize_domain can be
        // tried again once the folder can be made.
        QVERIFY(dock().domainAuthor->activeSubsystem());
        QCOMPARE(dock().domainAuthor->currentModule().name, QStringLiteral("Nav"));
    }

    // The folder follows the path the project was opened from, never the source file named
    // inside the project: a received project must not choose where files go.
    void outputFolder_data()
    {
        // Paths are relative to the temporary folder, and the expected value names the folder
        // above the module, without "Nav".
        QTest::addColumn<QString>("openedFrom"); // relative to the test's folder; "-" no project
        QTest::addColumn<QString>("sourceFile"); // what the project file claims
        QTest::addColumn<QString>("expected");   // "~" the home default
        QTest::newRow("rhapsody project") << "fleet/Model.rpyx" << "fleet/Model.rpyx" << "fleet/ldm/custom";
        // The two columns disagree on purpose: opened from fleet but claiming a source file in
        // elsewhere, the project gets its output in fleet.
        QTest::newRow("json project naming another folder")
            << "fleet/project.json" << "elsewhere/Model.rpyx" << "fleet/ldm/custom";
        QTest::newRow("json project with an empty source file") << "fleet/project.json" << "" << "fleet/ldm/custom";
        // Here the project was opened from a folder, not a file, so ldm/custom goes inside that
        // folder and not beside it. projectIn() has made fleet as a real folder on disk.
        QTest::newRow("folder of package files") << "fleet" << "" << "fleet/ldm/custom";
        // The claimed source file is not used as a fallback either: with no opening path the
        // output goes to the default below home.
        QTest::newRow("project without a path") << "" << "elsewhere/Model.rpyx" << "~";
        QTest::newRow("no project") << "-" << "" << "~";
    }

    void outputFolder()
    {
        QFETCH(QString, openedFrom);
        QFETCH(QString, sourceFile);
        QFETCH(QString, expected);
        const auto project = projectIn(QStringLiteral("fleet"));
        // Emptied and made again for each row, so that anything written where the project's source
        // file points shows up in the listing checked further down.
        QDir(m_tmp.filePath(QStringLiteral("elsewhere"))).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("elsewhere"))));
        // Replaces the path set by projectIn(). An empty column stays an empty string, since
        // filePath() with an empty name would give the temporary folder itself.
        project->sourceFile = sourceFile.isEmpty() ? QString() : m_tmp.filePath(sourceFile);
        if (openedFrom != QLatin1String("-"))
            dock().setProject(project, openedFrom.isEmpty() ? QString() : m_tmp.filePath(openedFrom));
        const QString folder = expected == QLatin1String("~") ? home() + QStringLiteral("/ldm-domains") : m_tmp.filePath(expected);
        // Checked before anything is written, then confirmed by a real run, so the folder the dock
        // names and the one the author writes to cannot drift apart.
        QCOMPARE(dock().domainOutputDir().absolutePath(), folder);
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"} {"action":"finalize_domain"})")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Nav/IDL/Nav_PSM.idl")));
        QCOMPARE(QDir(m_tmp.filePath(QStringLiteral("elsewhere"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
        // A relative output path would end up in the working directory of the test, so that place
        // is checked as well.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("ldm"))));
    }

    // A link at any step below the project's folder is not followed; what it points to stays
    // untouched.
    void linksNotFollowed_data()
    {
        // The link's path is relative to the project's folder. The rows move it one step deeper
        // each time, from ldm down to the IDL folder inside the module.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("ldm") << "ldm" << "Not writing through a link: ";
        QTest::newRow("ldm/custom") << "ldm/custom" << "Not writing through a link: ";
        QTest::newRow("module folder") << "ldm/custom/Nav" << "Not writing through a link: ";
        QTest::newRow("IDL folder") << "ldm/custom/Nav/IDL" << "Not writing through a link: ";
    }

    void linksNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        const auto project = projectIn(QStringLiteral("linked"));
        const QDir folder = QFileInfo(project->sourceFile).dir();
        const QString target = m_tmp.filePath(QStringLiteral("target"));
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        // Makes the real folders above the link. For "ldm/custom/Nav" these are ldm and
        // ldm/custom; for "ldm" it is the project's folder, which exists already.
        QVERIFY(QDir().mkpath(QFileInfo(folder.filePath(link)).absolutePath()));
        // The first argument is what the link points to, the second is the link itself.
        QVERIFY(QFile::link(target, folder.filePath(link)));
        dock().setProject(project, project->sourceFile);

        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"})")));
        QVERIFY(!apply(QStringLiteral(R"({"action":"finalize_domain"})")));
        // The message names the link and not its target, which tells the user which entry in the
        // project's folder is in the way.
        QCOMPARE(lines().last(), error("Domain authoring error: " + message + folder.filePath(link)));
        // Nav is still the active domain after the failed finalize. A whole module of that name
        // takes the other road to disk and has to stop at the same link.
        QVERIFY(!apply(QStringLiteral("```json\n{\"name\":\"Nav\",\"structures\":[]}\n```")));
        QCOMPARE(lines().last(), error("Domain authoring error: " + message + folder.filePath(link)));
        QCOMPARE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // A module folder that exists already is replaced only when the user says yes.
    void existingModuleFolder_data()
    {
        // Both roads that write a module, finalize_domain and a whole module, are tried with both
        // answers.
        QTest::addColumn<bool>("wholeModule");
        QTest::addColumn<bool>("yes");
        QTest::newRow("finalize, no") << false << false;
        QTest::newRow("finalize, yes") << false << true;
        QTest::newRow("whole module, no") << true << false;
        QTest::newRow("whole module, yes") << true << true;
    }

    void existingModuleFolder()
    {
        QFETCH(bool, wholeModule);
        QFETCH(bool, yes);
        const auto project = projectIn(QStringLiteral("edited"));
        const QString folder = QFileInfo(project->sourceFile).dir().filePath(QStringLiteral("ldm/custom/Nav"));
        const QString idl = folder + QStringLiteral("/IDL/Nav_PSM.idl");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/IDL")));
        QFile edited(idl);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        // Serves as a marker: after the run its presence or absence tells whether the old file was
        // kept or replaced.
        edited.write("// edited by hand\n");
        edited.close();
        dock().setProject(project, project->sourceFile);

        test::ScriptedDialogs &dialogs = *m_dialogs;
        // A single answer is queued. A second question would get Ok from the script, and the check
        // on the number of requests would catch it.
        dialogs.buttons.enqueue(yes ? QMessageBox::Yes : QMessageBox::No);
        // In the second branch the comma operator runs create_domain first and drops its result,
        // so the value compared below is that of finalize_domain alone.
        const bool result = wholeModule
                                ? apply(QStringLiteral("```json\n{\"name\":\"Nav\",\"structures\":[{\"name\":\"C_A\"}]}\n```"))
                                : (apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"})")),
                                   apply(QStringLiteral(R"({"action":"finalize_domain"})")));
        QCOMPARE(result, yes);
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().kind, DialogRequest::Question);
        // No is the default button, so pressing Enter without reading keeps the user's files.
        QCOMPARE(dialogs.requests.first().defaultButton, QMessageBox::No);
        QVERIFY(dialogs.requests.first().text.contains(folder));
        QFile written(idl);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        if (yes) {
            // Generated text starts with an include guard built from the module name and model
            // type in capitals, so the hand-written line is gone.
            QVERIFY(text.startsWith("#ifndef NAV_PSM__IDL"));
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/README.md")));
        } else {
            // After No the folder is exactly as it was: the old file is unchanged and no README.md
            // has been put beside it.
            QCOMPARE(text, QByteArray("// edited by hand\n"));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/README.md")));
            QCOMPARE(lines().last(), error("Domain authoring error: Module folder already exists and was kept: " + folder));
            // The run stays open for another try.
            if (!wholeModule)
                QVERIFY(dock().domainAuthor->activeSubsystem());
        }
    }

    // A name that cannot be a module is refused before any package is announced.
    void refusedNameAnnouncesNothing()
    {
        // One spy covers all three replies: a line feed at the end of a name, 300 characters
        // through create_domain, and the same length as a whole module.
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QVERIFY(!apply(QStringLiteral(R"({"action":"create_domain","name":"Foo\n"})")));
        QVERIFY(!apply(QStringLiteral(R"({"action":"create_domain","name":"%1"})").arg(QString(300, QLatin1Char('L')))));
        QVERIFY(!apply(QStringLiteral("```json\n{\"name\":\"%1\",\"structures\":[]}\n```").arg(QString(300, QLatin1Char('L')))));
        QCOMPARE(created.count(), 0);
        // init() has removed this folder, so its existence would mean that a refused name still
        // led to a folder being made.
        QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/ldm-domains")));
    }

    // Several action objects in one block are applied in order, each with its checks.
    void blockOfSeveralActions()
    {
        // The first block is an array that opens and finalizes Nav, the second holds plain objects
        // that open Map. A refused structure, unlike a refused create_domain, leaves the run open,
        // so the topic after "9bad" still goes into Nav.
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QVERIFY(apply(QStringLiteral("```json\n[\n"
                                     R"({"action":"create_domain","name":"Nav"},)" "\n"
                                     R"({"action":"add_structure","name":"C_Route"},)" "\n"
                                     R"({"action":"add_structure","name":"9bad"},)" "\n"
                                     R"({"action":"add_topic","name":"KC_Route","structType":"C_Route"},)" "\n"
                                     R"({"action":"finalize_domain"})" "\n]\n```\n"
                                     "```json\n"
                                     R"({"action":"create_domain","name":"Map"})" "\n"
                                     R"({"action":"add_enumeration","name":"T_Kind","values":[{"name":"L_A"}]})" "\n"
                                     "```")));
        QCOMPARE(created.count(), 2);
        const QStringList shown = lines();
        QVERIFY(shown.contains(error("Domain authoring error: Invalid structure name: 9bad")));
        // "9bad" is missing from the count: one structure and one topic were accepted.
        QVERIFY(shown.contains(QStringLiteral("\u2714 Domain **Nav** created: 1 structs, 1 topics")));
        QVERIFY(QFileInfo::exists(home() + QStringLiteral("/ldm-domains/Nav/IDL/Nav_PSM.idl")));
        QCOMPARE(dock().domainAuthor->activeSubsystem()->name, QStringLiteral("Map"));
        // Only Map's enumeration is left in the counters; the structure and topic of Nav went when
        // Map was created.
        QCOMPARE(counters(), (QList<int>{1, 0, 0, 0, 0, 0}));
    }

    // Whole modules: detected, written at once, reported with their counts; the counters of
    // the step-by-step road stay as they were.
    void wholeModule()
    {
        const auto project = projectIn(QStringLiteral("modules"));
        dock().setProject(project, project->sourceFile);
        // A value the module could not produce by itself. With its one topic, a run that touched
        // the counter would leave 1 or 6 here, or 0 after a reset.
        dock().topicCount = 5;
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        const QString reply = QStringLiteral(R"(Here is the module:
```json
{"name":"Alarms","description":"Alarm handling","dependencies":["LDM_Common"],
 "enumerations":[{"name":"T_Severity","values":[{"name":"L_Low"},{"name":"L_High"}]}],
 "typedefs":[{"name":"T_Count","baseType":"long"}],
 "structures":[{"name":"C_Alarm","isAbstract":false,"attributes":[{"name":"id","type":"T_Count","key":true}]},
               {"name":"C_Ack","attributes":[]}],
 "topics":[{"name":"KC_Alarm","structType":"C_Alarm"}],
 "useCases":[{"name":"Raise","actors":["Operator"],"steps":["Detect","Raise"]}],
 "interactions":[{"name":"Flow","messages":[{"from":"A","to":"B","message":"m"}]}],
 "relationships":[{"source":"C_Alarm","target":"C_Ack"}]}
```)");
        QVERIFY(apply(reply));
        const QString folder = QFileInfo(project->sourceFile).dir().filePath(QStringLiteral("ldm/custom/Alarms"));
        // The two summaries count differently. The package summary puts the enumeration T_Severity
        // and the typedef T_Count together as 2 types, while the closing list names 1 enumeration.
        // The single actor is Operator, taken from the use case.
        const QStringList expected{
            QStringLiteral("\u25A3 Domain module **Alarms** detected. Processing..."),
            QStringLiteral("\u271A Created domain subsystem 'Alarms' with:"),
            QStringLiteral("\u2022 2 types/enumerations"),
            QStringLiteral("\u2022 2 classes/structures"),
            QStringLiteral("\u2022 1 use cases"),
            QStringLiteral("\u2022 1 actors"),
            QStringLiteral("\u270E Domain module saved to: ") + folder,
            QStringLiteral("\u2714 Domain module **Alarms** created with:"),
            QStringLiteral("\u2022 1 enumerations"),
            QStringLiteral("\u2022 2 structures"),
            QStringLiteral("\u2022 1 topics"),
            QStringLiteral("\u2022 1 use cases"),
            QStringLiteral("Output: ") + folder};
        QCOMPARE(lines(), expected);
        QCOMPARE(created.count(), 1);
        QCOMPARE(counters(), (QList<int>{0, 0, 5, 0, 0, 0}));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/IDL/Alarms_PSM.idl")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/README.md")));
    }

    void wholeModuleRefused_data()
    {
        // The module text is put into a fence by the test, since an object without "action" is
        // looked at only there.
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("expectedLines");
        // Without a usable name the module is turned down before the "detected" line, so the error
        // stands alone. The null name in the next row is treated the same way.
        QTest::newRow("no name") << R"({"structures":[],"name":""})" << QStringList{error("Domain module has no name")};
        QTest::newRow("name not a string") << R"({"name":null,"structures":[]})"
                                           << QStringList{error("Domain module has no name")};
        QTest::newRow("path as name") << R"({"name":"../Alarms","structures":[]})"
                                      << QStringList{detected("../Alarms"),
                                                     error("Domain authoring error: Invalid module name: ../Alarms")};
        QTest::newRow("absolute path as name") << R"({"name":"/tmp/Alarms","structures":[]})"
                                               << QStringList{detected("/tmp/Alarms"),
                                                              error("Domain authoring error: Invalid module name: /tmp/Alarms")};
    }

    void wholeModuleRefused()
    {
        QFETCH(QString, module);
        QFETCH(QStringList, expectedLines);
        const auto project = projectIn(QStringLiteral("refused"));
        dock().setProject(project, project->sourceFile);
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QVERIFY(!apply(QStringLiteral("```json\n") + module + QStringLiteral("\n```")));
        QCOMPARE(lines(), expectedLines);
        QCOMPARE(created.count(), 0);
        // projectIn() left this folder empty, so not even ldm may have been made on the way to the
        // refusal.
        QCOMPARE(QDir(m_tmp.filePath(QStringLiteral("refused"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{});
        // Where "../Alarms" would lead if it were resolved against the project's folder; the next
        // check does the same for the absolute path.
        QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("Alarms"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/Alarms/IDL")));
    }

    // A module named like the package being authored adds no second package.
    void wholeModuleOfTheActiveDomain()
    {
        // Counts across both replies: create_domain announces Nav once, and the module of the same
        // name must not announce it again. The "Output: " line at the end shows that the module
        // was written all the same.
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"})")));
        QVERIFY(apply(QStringLiteral("```json\n{\"name\":\"Nav\",\"structures\":[{\"name\":\"C_X\"}]}\n```")));
        QCOMPARE(created.count(), 1);
        QVERIFY(lines().last().startsWith(QStringLiteral("Output: ")));
    }

    // A package of a name the project holds is reported, never announced as created.
    void packageTheProjectRefuses()
    {
        const auto project = projectIn(QStringLiteral("taken"));
        auto existing = std::make_shared<RhapsodySubsystem>();
        existing->name = QStringLiteral("Nav");
        existing->guid = QStringLiteral("GUID existing");
        // The package is in place before the project reaches the dock, so the very first
        // create_domain meets the name as taken.
        project->addSubsystem(existing);
        dock().setProject(project, project->sourceFile);
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        const QString taken = error("Domain authoring error: Package already exists in the project: Nav");
        // The refused package leaves no active domain, so the topic after it fails too and the
        // whole reply gives false.
        QVERIFY(!apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"} {"action":"add_topic","name":"KC_A"})")));
        QCOMPARE(lines(), (QStringList{taken, error("No active domain - create one first")}));
        QVERIFY(!apply(QStringLiteral("```json\n{\"name\":\"Nav\",\"structures\":[]}\n```")));
        // Skips the two lines of the first reply. The module's name is well formed, so it is
        // announced as detected before the project's refusal comes back.
        QCOMPARE(lines().mid(2), (QStringList{detected("Nav"), taken}));
        QCOMPARE(created.count(), 0);
        QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("taken/ldm"))));
        // Compares pointers: the project still holds the original package and nothing else,
        // neither replaced nor doubled.
        QCOMPARE(project->subsystems, (QList<RhapsodySubsystem::Ptr>{existing}));
    }

    // Between two objects the application processes events. Whatever they do to the dock
    // (a new chat, another project, no project, the other mode), the reply's files still go
    // to the folder chosen when its processing began, and its remaining objects are applied.
    void eventsBetweenObjectsCannotRedirect_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("new chat") << "new chat";
        QTest::newRow("project closed") << "project closed";
        QTest::newRow("other project") << "other project";
        QTest::newRow("mode switch") << "mode switch";
    }

    void eventsBetweenObjectsCannotRedirect()
    {
        QFETCH(QString, change);
        const auto project = projectIn(QStringLiteral("first"));
        const auto other = projectIn(QStringLiteral("second"));
        // Set to the second entry beforehand so that choosing the first one in the "mode switch"
        // row is a real change; a combo box emits no change signal when its index stays the same.
        dock().modeCombo->setCurrentIndex(1);
        dock().setProject(project, project->sourceFile);
        int changes = 0;
        // A timer of zero fires the next time events are processed, and here that happens inside
        // apply(), between two objects. The lambda takes the local variables by reference, which
        // holds as long as it runs before this function returns.
        QTimer::singleShot(0, &dock(), [&] {
            ++changes;
            if (change == QLatin1String("new chat"))
                dock().startNewConversation();
            else if (change == QLatin1String("project closed"))
                dock().setProject(nullptr);
            else if (change == QLatin1String("other project"))
                dock().setProject(other, other->sourceFile);
            else
                dock().modeCombo->setCurrentIndex(0);
        });
        QVERIFY(apply(QStringLiteral(R"({"action":"create_domain","name":"Nav"}
            {"action":"add_topic","name":"KC_A","structType":"C_A"}
            {"action":"finalize_domain"})")));
        // Proves that the change really took place during apply(). With 0 the checks below would
        // pass without having tested anything.
        QCOMPARE(changes, 1);
        const QString written = QFileInfo(project->sourceFile).dir().filePath(QStringLiteral("ldm/custom/Nav/IDL/Nav_PSM.idl"));
        QVERIFY(QFileInfo::exists(written));
        // Neither the project that was switched to nor the default folder used without a project
        // may receive any part of the reply.
        QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("second/ldm"))));
        QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/ldm-domains")));
        // The topic is still counted, so starting a new chat or changing the project in the middle
        // of a reply does not clear the run's counters either.
        QCOMPARE(lines().last(), QStringLiteral("\u2714 Domain **Nav** created: 1 topics"));
        // Outside a reply the folder follows the dock's project again.
        const QDir now = dock().domainOutputDir();
        // The two rows that leave the project in place need no check here; for the others the
        // chosen folder must not outlast the reply it was chosen for.
        if (change == QLatin1String("project closed"))
            QCOMPARE(now.path(), home() + QStringLiteral("/ldm-domains"));
        else if (change == QLatin1String("other project"))
            QCOMPARE(now.path(), m_tmp.filePath(QStringLiteral("second/ldm/custom")));
    }
};

} // namespace quillmar

QTEST_MAIN(quillmar::TestAgentActions)
#include "tst_agentactions.moc"
