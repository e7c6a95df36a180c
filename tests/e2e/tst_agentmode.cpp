// Agent mode end to end: a reply of the local Messages server, streamed into the window's chat
// dock, creates a package in the open project, shows it in the tree, and writes its module
// files next to the project.

#include "TestSupport.h"
#include "agent/AiTestSupport.h"
#include "fakes/FakeMessagesServer.h"
#include "widgets/ScriptedDialogs.h"

#include "agent/AiSettings.h"
#include "model/JsonExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/VirtualFolder.h"
#include "parser/ProjectLoader.h"
#include "ui/MainWindow.h"
#include "view/RhapsodyTreeModel.h"
#include "widgets/AiChatDockWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;
using test::FakeMessagesServer;

namespace {

const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");

template <typename T>
T *childWithText(QWidget *parent, const QString &text)
{
    for (T *child : parent->findChildren<T *>()) {
        if constexpr (std::is_same_v<T, QComboBox>) {
            if (child->findText(text) >= 0)
                return child;
        } else if (child->text() == text) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

class TestAgentMode : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_jsonProject;
    QString m_projectFolder; // where the project's source file is said to be
    QString m_openedFolder;  // where the project is opened from

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
        ProjectLoader loader;
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(exampleProject));
        // The project file names a source file in another folder; the module files still go
        // next to the file the project is opened from.
        m_projectFolder = m_tmp.filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(m_projectFolder));
        loader.project()->sourceFile = m_projectFolder + QStringLiteral("/VehicleLDM.rpyx");
        JsonExporter writer;
        QVERIFY(writer.exportProject(loader.project(), QDir(m_tmp.filePath(QStringLiteral("json")))));
        m_jsonProject = m_tmp.filePath(QStringLiteral("json/project.json"));
        m_openedFolder = m_tmp.filePath(QStringLiteral("json"));
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        test::resetAiSettings();
        QDir(m_projectFolder + QStringLiteral("/ldm")).removeRecursively();
        QDir(m_openedFolder + QStringLiteral("/ldm")).removeRecursively();
    }

    void replyCreatesPackageAndFiles_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::newRow("agent mode") << true;
        // The same reply in Ask mode is only shown.
        QTest::newRow("ask mode") << false;
    }

    void replyCreatesPackageAndFiles()
    {
        QFETCH(bool, agent);
        FakeMessagesServer server;
        QVERIFY(server.listen());
        AiSettings &settings = AiSettings::instance();
        settings.setEndpoint(server.endpoint());
        settings.setApiKey(QStringLiteral("sk-ant-test-key"));
        settings.setEnabled(true);

        test::ScriptedDialogs dialogs;
        MainWindow window;
        window.resize(1400, 900);
        window.show();
        window.openProject(m_jsonProject);
        QVERIFY(window.currentProject());
        const int packagesBefore = int(window.currentProject()->subsystems.size());

        auto *dock = window.findChild<AiChatDockWidget *>(QStringLiteral("aiChatDock"));
        QVERIFY(dock);
        dock->show();
        QComboBox *mode = childWithText<QComboBox>(dock, QStringLiteral("Agent (can modify)"));
        QVERIFY(mode);
        if (agent)
            mode->setCurrentIndex(mode->findText(QStringLiteral("Agent (can modify)")));

        // The reply arrives in pieces that cut through the objects.
        const QString reply = QStringLiteral(
            "I'll create the climate domain.\n\n"
            "```json\n"
            "{\"action\": \"create_domain\", \"name\": \"Climate_PSM\", \"description\": \"Cabin climate\", "
            "\"modelType\": \"PSM\"}\n"
            "```\n\n"
            "Then its types:\n"
            "{\"action\": \"add_enumeration\", \"name\": \"T_FanLevel\", \"values\": [{\"name\": \"L_Off\"}, "
            "{\"name\": \"L_High\"}]}\n"
            "{\"action\": \"add_structure\", \"name\": \"C_Zone\", \"description\": \"A zone {left or right}\", "
            "\"attributes\": [{\"name\": \"zoneId\", \"type\": \"LDM_Primitive::T_UInt16\", \"key\": true}, "
            "{\"name\": \"fan\", \"type\": \"T_FanLevel\"}]}\n"
            "{\"action\": \"add_topic\", \"name\": \"KC_Zone\", \"structType\": \"C_Zone\", \"pattern\": \"Status\"}\n"
            "{\"action\": \"finalize_domain\"}\n"
            "Done.");
        QStringList chunks;
        for (int at = 0; at < reply.size(); at += 97)
            chunks << reply.mid(at, 97);
        server.enqueue(FakeMessagesServer::streamReply(chunks, 10, 20));

        auto *input = dock->findChild<QLineEdit *>();
        QVERIFY(input);
        // The input stays closed while the reply's actions are applied.
        QList<bool> inputOpenWhileApplying;
        connect(dock, &AiChatDockWidget::domainElementAdded, this,
                [&] { inputOpenWhileApplying << input->isEnabled(); });
        input->setText(QStringLiteral("Create a climate domain"));
        QPushButton *send = childWithText<QPushButton>(dock, QStringLiteral("Send"));
        QVERIFY(send);
        send->click();

        const QString moduleFolder = m_openedFolder + QStringLiteral("/ldm/custom/Climate_PSM");
        auto *chat = dock->findChild<QTextEdit *>();
        test::waitUntil([&] { return input->isEnabled() && chat->toPlainText().contains(QStringLiteral("Done.")); });
        if (!agent) {
            QCOMPARE(int(window.currentProject()->subsystems.size()), packagesBefore);
            QVERIFY(!QFileInfo::exists(m_openedFolder + QStringLiteral("/ldm")));
            QVERIFY(inputOpenWhileApplying.isEmpty());
            QVERIFY(!chat->toPlainText().contains(QStringLiteral("Climate_PSM**")));
            return;
        }
        QVERIFY2(chat->toPlainText().contains(QStringLiteral("\u2714 Domain **Climate_PSM** created: 1 enums, 1 structs, 1 topics")),
                 qPrintable(chat->toPlainText()));
        QVERIFY(!chat->toPlainText().contains(QStringLiteral("\u26A0")));
        QCOMPARE(inputOpenWhileApplying, (QList<bool>{false, false, false}));

        // The package joined the project and the tree, under the PSM folder, and is selected.
        RhapsodyProject::Ptr project = window.currentProject();
        QCOMPARE(int(project->subsystems.size()), packagesBefore + 1);
        const RhapsodySubsystem::Ptr package = project->findSubsystem(QStringLiteral("Climate_PSM"));
        QVERIFY(package);
        QCOMPARE(package->types.size(), 1);
        QCOMPARE(package->classes.size(), 1);
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
        auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
        const QModelIndex current = tree->currentIndex();
        QCOMPARE(model->elementForIndex(current), RhapsodyElement::Ptr(package));
        const auto folder = std::dynamic_pointer_cast<VirtualFolder>(model->elementForIndex(current.parent()));
        QVERIFY(folder);
        QCOMPARE(folder->name, QStringLiteral("PSM (Platform Specific)"));
        QVERIFY(tree->isExpanded(current.parent()));
        // Elements added after the package was announced are in its tree item too.
        QVERIFY(model->indexForElement(package->classes.first()).isValid());

        // The files are next to the project file opened, not where the project file says its
        // source was.
        QVERIFY(!QFileInfo::exists(m_projectFolder + QStringLiteral("/ldm")));
        const QString idlPath = moduleFolder + QStringLiteral("/IDL/Climate_PSM_PSM.idl");
        QFile idl(idlPath);
        QVERIFY(idl.open(QIODevice::ReadOnly));
        const QString idlText = QString::fromUtf8(idl.readAll());
        QVERIFY(idlText.contains(QStringLiteral("module P_Climate_PSM_PSM\n")));
        QVERIFY(idlText.contains(QStringLiteral("   struct C_Zone\n")));
        QVERIFY(idlText.contains(QStringLiteral("const string KC_Zone = \"Climate_PSM/C_Zone\";")));
        QVERIFY(QFileInfo::exists(moduleFolder + QStringLiteral("/README.md")));
        QVERIFY(dialogs.requests.isEmpty());

        // For a person to look at; not compared.
        QApplication::processEvents();
        const QString pngs = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs");
        QDir().mkpath(pngs);
        QVERIFY(window.grab().save(pngs + QStringLiteral("/agentmode.png")));
    }

    // One reply of the local server holds a block with an array of actions and a block of
    // objects one after another; names are IDL keywords and a structure uses one added after
    // it. Every object is applied in order, the refused one says why, and idlc compiles the
    // module file written.
    void blockOfActionsCompiles()
    {
        FakeMessagesServer server;
        QVERIFY(server.listen());
        test::useLocalService(server.endpoint());
        test::ScriptedDialogs dialogs;
        MainWindow window;
        window.openProject(m_jsonProject);
        QVERIFY(window.currentProject());
        auto *dock = window.findChild<AiChatDockWidget *>(QStringLiteral("aiChatDock"));
        dock->show();
        QComboBox *mode = childWithText<QComboBox>(dock, QStringLiteral("Agent (can modify)"));
        mode->setCurrentIndex(mode->findText(QStringLiteral("Agent (can modify)")));

        const QString reply = QStringLiteral(
            "Here are the steps.\n\n```json\n[\n"
            "  {\"action\": \"create_domain\", \"name\": \"Routes\", \"description\": \"Planned routes\"},\n"
            "  {\"action\": \"add_structure\", \"name\": \"C_Route\", \"attributes\": ["
            "{\"name\": \"sequence\", \"type\": \"long\", \"key\": true}, {\"name\": \"default\", \"type\": \"C_Leg\"}, "
            "{\"name\": \"legs\", \"type\": \"sequence<C_Leg, 8>\"}]},\n"
            "  {\"action\": \"add_structure\", \"name\": \"C_Leg\", \"attributes\": ["
            "{\"name\": \"map\", \"type\": \"long\"}, {\"name\": \"Case\", \"type\": \"T_Kind\"}]},\n"
            "  {\"action\": \"add_enumeration\", \"name\": \"T_Kind\", \"values\": [{\"name\": \"default\"}, {\"name\": \"L_Other\"}]}\n"
            "]\n```\n\nThen:\n\n```json\n"
            "{\"action\": \"add_structure\", \"name\": \"string\"}\n"
            "{\"action\": \"add_topic\", \"name\": \"module\", \"structType\": \"C_Route\"}\n"
            "{\"action\": \"finalize_domain\"}\n"
            "```\nDone.");
        QStringList chunks;
        for (int at = 0; at < reply.size(); at += 61)
            chunks << reply.mid(at, 61);
        server.enqueue(FakeMessagesServer::streamReply(chunks, 10, 20));
        auto *input = dock->findChild<QLineEdit *>();
        input->setText(QStringLiteral("Create a route domain"));
        childWithText<QPushButton>(dock, QStringLiteral("Send"))->click();
        auto *chat = dock->findChild<QTextEdit *>();
        test::waitUntil([&] { return input->isEnabled() && chat->toPlainText().contains(QStringLiteral("Done.")); });

        const QString text = chat->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("\u26A0 Domain authoring error: Invalid structure name: string is an IDL keyword")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\u2714 Domain **Routes** created: 1 enums, 2 structs, 1 topics")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("\u26A0")), 1);
        QVERIFY(dialogs.requests.isEmpty());
        const RhapsodySubsystem::Ptr package = window.currentProject()->findSubsystem(QStringLiteral("Routes"));
        QVERIFY(package);
        QCOMPARE(package->classes.size(), 2);

        const QString idlFolder = m_openedFolder + QStringLiteral("/ldm/custom/Routes/IDL");
        for (const QString &name : {QStringLiteral("LDM_Primitive_PSM.idl"), QStringLiteral("LDM_Common_PSM.idl")})
            QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("authoring/") + name), idlFolder + QLatin1Char('/') + name));
        QFile idlFile(idlFolder + QStringLiteral("/Routes_PSM.idl"));
        QVERIFY(idlFile.open(QIODevice::ReadOnly));
        const QString idl = QString::fromUtf8(idlFile.readAll());
        QVERIFY(idl.contains(QStringLiteral("      long _sequence;")));
        QVERIFY(idl.contains(QStringLiteral("      C_Leg _default;")));
        QVERIFY(idl.contains(QStringLiteral("      T_Kind _Case;")));
        QVERIFY(idl.contains(QStringLiteral("const string _module = \"Routes/C_Route\";")));
        QVERIFY(idl.indexOf(QStringLiteral("struct C_Leg\n")) < idl.indexOf(QStringLiteral("struct C_Route\n")));

        const QString idlc = QStandardPaths::findExecutable(QStringLiteral("idlc"));
        QVERIFY2(!idlc.isEmpty(), "idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir generated;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(idlc, {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"), generated.path(),
                             QStringLiteral("-I"), idlFolder, idlFolder + QStringLiteral("/Routes_PSM.idl")});
        QVERIFY(process.waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output + idl));
    }
};

QTEST_MAIN(TestAgentMode)
#include "tst_agentmode.moc"
