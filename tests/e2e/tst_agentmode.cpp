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
#include <QPushButton>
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

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
        ProjectLoader loader;
        QVERIFY(loader.loadProject(exampleProject));
        // The module files go next to the project's source file: keep them in the test's folder.
        m_projectFolder = m_tmp.filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(m_projectFolder));
        loader.project()->sourceFile = m_projectFolder + QStringLiteral("/VehicleLDM.rpyx");
        JsonExporter writer;
        QVERIFY(writer.exportProject(loader.project(), QDir(m_tmp.filePath(QStringLiteral("json")))));
        m_jsonProject = m_tmp.filePath(QStringLiteral("json/project.json"));
    }

    void init()
    {
        test::resetProcessState();
        test::resetAiSettings();
        QDir(m_projectFolder + QStringLiteral("/ldm")).removeRecursively();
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

        const QString moduleFolder = m_projectFolder + QStringLiteral("/ldm/custom/Climate_PSM");
        auto *chat = dock->findChild<QTextEdit *>();
        test::waitUntil([&] { return input->isEnabled() && chat->toPlainText().contains(QStringLiteral("Done.")); });
        if (!agent) {
            QCOMPARE(int(window.currentProject()->subsystems.size()), packagesBefore);
            QVERIFY(!QFileInfo::exists(m_projectFolder + QStringLiteral("/ldm")));
            QVERIFY(inputOpenWhileApplying.isEmpty());
            QVERIFY(!chat->toPlainText().contains(QStringLiteral("Climate_PSM**")));
            return;
        }
        QVERIFY2(chat->toPlainText().contains(QStringLiteral("\u2705 Domain **Climate_PSM** created: 1 enums, 1 structs, 1 topics")),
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

        // The files are next to the project's source file.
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
};

QTEST_MAIN(TestAgentMode)
#include "tst_agentmode.moc"
