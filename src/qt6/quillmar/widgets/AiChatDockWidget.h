#pragma once

#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QDockWidget>

namespace quillmar {

class LdmPatternDetector;

// The assistant's dock as the main window sees it: it keeps the project, the pattern
// detector and the element asked about. The conversation itself is not part of it yet.
class AiChatDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit AiChatDockWidget(QWidget* parent = nullptr);
    ~AiChatDockWidget() override;

    void setPatternDetector(LdmPatternDetector* detector);
    void setContextElement(const RhapsodyElement::Ptr& element);
    void setProject(const RhapsodyProject::Ptr& project);
    void askAboutContext(const QString& question);

    RhapsodyElement::Ptr contextElement() const { return m_contextElement; }
    RhapsodyProject::Ptr project() const { return m_project; }
    LdmPatternDetector* patternDetector() const { return m_patternDetector; }

signals:
    void settingsRequested();
    void domainSubsystemCreated(RhapsodySubsystem::Ptr subsystem);
    void domainElementAdded(RhapsodySubsystem::Ptr subsystem);

private:
    RhapsodyElement::Ptr m_contextElement;
    RhapsodyProject::Ptr m_project;
    LdmPatternDetector* m_patternDetector = nullptr;
};

} // namespace quillmar
