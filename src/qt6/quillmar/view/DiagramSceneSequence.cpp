// Sequence diagram: lifelines from the imported diagram's nodes and messages stacked from the
// top in the order of their places in the drawing.

#include "view/DiagramScene.h"

#include "parser/GuidIndex.h"
#include "view/DiagramSceneLookup.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"

#include <QDebug>
#include <QGraphicsTextItem>

#include <algorithm>
#include <limits>
#include <numeric>

namespace quillmar {

QString DiagramScene::lifelineName(const DiagramItem &node) const
{
    if (!node.label.isEmpty())
        return node.label;
    // An unnamed role reads ":Classifier", as the tool draws it.
    if (!node.modelGuid.isEmpty()) {
        if (const RhapsodyClass::Ptr cls = findClassAnywhere(node.modelGuid, nullptr); cls && !cls->name.isEmpty())
            return QLatin1Char(':') + cls->name;
        QString name;
        if (GuidIndex::instance().findName(node.modelGuid, &name) && !name.isEmpty())
            return QLatin1Char(':') + name;
    }
    if (!node.text.isEmpty())
        return QLatin1Char(':') + node.text;
    return node.kind == 2 ? QStringLiteral("Actor") : QStringLiteral("Object");
}

void DiagramScene::displaySequenceDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    clearScene();
    if (!diagram || diagram->diagramType != DiagramType::Sequence) {
        qDebug() << "displaySequenceDiagram: Invalid or non-sequence diagram";
        return;
    }
    m_currentDiagram = diagram;
    qDebug() << "Displaying sequence diagram:" << diagram->name << "with" << diagram->items.size() << "items,"
             << diagram->connections.size() << "connections";

    auto nodePosition = [](const DiagramItem &node) {
        return node.rect.width() > 0 && node.rect.height() > 0 ? node.rect.topLeft() : node.position;
    };
    QList<LifelineItem *> lifelines;
    bool everyOnePlaced = true;
    for (const DiagramItem &node : diagram->items) {
        const bool lifelineNode = node.kind == 1
            || node.type.contains(QLatin1String("ObjectInstance"), Qt::CaseInsensitive)
            || node.type.contains(QLatin1String("Lifeline"), Qt::CaseInsensitive)
            || node.type.contains(QLatin1String("ClassifierRole"), Qt::CaseInsensitive);
        if (!lifelineNode)
            continue;
        // Every role stays, named or not: a dropped lifeline drops all of its messages.
        lifelines.append(createLifelineItem(lifelineName(node), node.id, nodePosition(node)));
        everyOnePlaced = everyOnePlaced && !nodePosition(node).isNull();
    }
    if (lifelines.isEmpty()) {
        qDebug() << "  No explicit lifelines found, checking class items";
        for (const DiagramItem &node : diagram->items) {
            if (node.kind != 1 && !node.type.contains(QLatin1String("CGIClass"), Qt::CaseInsensitive))
                continue;
            const QString name = node.label.isEmpty() ? QStringLiteral("Object") : node.label;
            lifelines.append(createLifelineItem(name, node.id, nodePosition(node)));
            everyOnePlaced = everyOnePlaced && !nodePosition(node).isNull();
        }
    }
    if (everyOnePlaced && !lifelines.isEmpty()) {
        // The file's places, also with auto layout. Messages are measured from each
        // lifeline's top: the heads share the highest top, so that messages stay level.
        double top = std::numeric_limits<double>::infinity();
        for (const LifelineItem *lifeline : std::as_const(lifelines))
            top = std::min(top, lifeline->pos().y());
        for (LifelineItem *lifeline : std::as_const(lifelines))
            lifeline->setPos(lifeline->pos().x(), top);
    } else if (m_autoLayout && !lifelines.isEmpty()) {
        layoutSequenceDiagram(lifelines);
    }
    drawSequenceMessages(diagram);
}

LifelineItem *DiagramScene::createLifelineItem(const QString &name, const QString &id, const QPointF &pos)
{
    auto *lifeline = new LifelineItem(name);
    lifeline->m_id = id;
    lifeline->setPos(pos);
    lifeline->setZValue(1);
    addItem(lifeline);
    m_lifelineItems.insert(id, lifeline);
    qDebug() << "  Created lifeline:" << name << "at" << pos;
    return lifeline;
}

void DiagramScene::layoutSequenceDiagram(const QList<LifelineItem *> &lifelines)
{
    if (lifelines.isEmpty())
        return;
    for (int i = 0; i < lifelines.size(); ++i)
        lifelines.at(i)->setPos(100 + 200 * i, 50);
    qDebug() << "  Laid out" << lifelines.size() << "lifelines";
}

QList<qsizetype> DiagramScene::messagesInTimeOrder(const QList<DiagramConnection> &messages)
{
    // Files list messages in the order they were made; the drawing's top-to-bottom order is
    // the order in time. A message drawn nowhere stays after the one before it in the file.
    QList<double> place(messages.size());
    double previous = -std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!messages.at(i).points.isEmpty())
            previous = messages.at(i).points.constFirst().y();
        place[i] = previous;
    }
    QList<qsizetype> order(messages.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return place.at(a) < place.at(b); });
    return order;
}

void DiagramScene::drawSequenceMessages(const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram)
        return;
    const QStringList orderedKeys = scenelookup::keysInSceneOrder(*this, m_lifelineItems);
    auto findEnd = [&](const QString &id) -> LifelineItem * {
        if (id.isEmpty())
            return nullptr;
        if (LifelineItem *lifeline = m_lifelineItems.value(id))
            return lifeline;
        return scenelookup::findByContainment(m_lifelineItems, orderedKeys, id);
    };

    int drawn = 0;
    double bottom = 100;
    for (const qsizetype index : messagesInTimeOrder(diagram->connections)) {
        const DiagramConnection &connection = diagram->connections.at(index);
        LifelineItem *sender = findEnd(connection.sourceId);
        LifelineItem *receiver = findEnd(connection.targetId);
        if (!sender || !receiver)
            continue;
        const double y = 100 + 40 * drawn;
        bottom = std::max(bottom, y);
        auto *message = new MessageItem(sender, receiver, y);
        message->m_name = connection.label;
        if (connection.lineStyle.contains(QLatin1String("dash"), Qt::CaseInsensitive))
            message->m_messageKind = 2;
        // The label is part of the bounds: recomputed with the name in place.
        message->updatePosition();
        message->update();
        message->setZValue(2);
        addItem(message);
        ++drawn;
        qDebug() << "  Drew message from" << sender->m_name << "to" << receiver->m_name << "at y=" << y;
    }

    const double height = drawn > 0 ? bottom + 50 : 150;
    // Sorted keys: the same lifelines are updated in the same order on every run.
    QStringList keys = m_lifelineItems.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : std::as_const(keys)) {
        LifelineItem *lifeline = m_lifelineItems.value(key);
        lifeline->m_lineLength = height;
        lifeline->updateGeometry();
    }

    if (drawn == 0 && !m_lifelineItems.isEmpty()) {
        double sumX = 0;
        for (const QString &key : std::as_const(keys))
            sumX += m_lifelineItems.value(key)->pos().x();
        QFont font(QStringLiteral("Sans Serif"), 10, QFont::Normal);
        font.setItalic(true);
        QGraphicsTextItem *notice = addText(QStringLiteral("No message interactions defined"), font);
        notice->setDefaultTextColor(QColor(128, 128, 128));
        const double meanX = sumX / m_lifelineItems.size();
        notice->setPos(meanX - notice->boundingRect().width() / 2, 120);
    }
    qDebug() << "  Drew" << drawn << "messages, lifeline height:" << height;
}

} // namespace quillmar
