#include "widgets/AiChatDockWidget.h"

namespace quillmar {

AiChatDockWidget::AiChatDockWidget(QWidget* parent)
    : QDockWidget(tr("AI Assistant"), parent)
{
    setObjectName(QStringLiteral("aiChatDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setMinimumWidth(300);
    setMinimumHeight(200);
    setWidget(new QWidget(this));
}

AiChatDockWidget::~AiChatDockWidget() = default;

void AiChatDockWidget::setPatternDetector(LdmPatternDetector* detector)
{
    m_patternDetector = detector;
}

void AiChatDockWidget::setContextElement(const RhapsodyElement::Ptr& element)
{
    m_contextElement = element;
}

void AiChatDockWidget::setProject(const RhapsodyProject::Ptr& project)
{
    m_project = project;
}

void AiChatDockWidget::askAboutContext(const QString& question)
{
    Q_UNUSED(question);
}

} // namespace quillmar
