// Sequence diagram: lifelines from the imported diagram's nodes and messages stacked from the
// top in the order of their places in the drawing.

#include "view/DiagramScene.h"

#include "parser/GuidIndex.h"
#include "view/DiagramFonts.h"
#include "view/DiagramSceneLookup.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"

#include <QDebug>
#include <QGraphicsTextItem>

#include <algorithm>
#include <utility>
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

    const auto hasRect = [](const DiagramItem &node) { return node.rect.width() > 0 && node.rect.height() > 0; };
    // A node with a rectangle is drawn on it: centred on it, its head as wide as it.
    QList<std::pair<LifelineItem *, const DiagramItem *>> lifelines;
    const auto add = [&](const DiagramItem &node, const QString &name) {
        LifelineItem *lifeline = createLifelineItem(name, node.id, hasRect(node) ? QPointF() : node.position);
        lifelines.append({lifeline, &node});
    };
    for (const DiagramItem &node : diagram->items) {
        const bool lifelineNode = node.kind == 1
            || node.type.contains(QLatin1String("ObjectInstance"), Qt::CaseInsensitive)
            || node.type.contains(QLatin1String("Lifeline"), Qt::CaseInsensitive)
            || node.type.contains(QLatin1String("ClassifierRole"), Qt::CaseInsensitive);
        if (!lifelineNode)
            continue;
        // Every role stays, named or not: a dropped lifeline drops all of its messages.
        add(node, lifelineName(node));
    }
    if (lifelines.isEmpty()) {
        qDebug() << "  No explicit lifelines found, checking class items";
        for (const DiagramItem &node : diagram->items) {
            if (node.kind != 1 && !node.type.contains(QLatin1String("CGIClass"), Qt::CaseInsensitive))
                continue;
            add(node, node.label.isEmpty() ? QStringLiteral("Object") : node.label);
        }
    }
    const bool everyOnePlaced = std::all_of(lifelines.cbegin(), lifelines.cend(), [&](const auto &entry) {
        return hasRect(*entry.second) || !entry.second->position.isNull();
    });
    QList<LifelineItem *> items;
    for (const auto &[lifeline, node] : std::as_const(lifelines))
        items.append(lifeline);
    if (!everyOnePlaced && m_autoLayout) {
        // Laid out in a row: heads sized by their names.
        layoutSequenceDiagram(items);
    } else {
        for (const auto &[lifeline, node] : std::as_const(lifelines)) {
            lifeline->setFileFonts(*node);
            if (!hasRect(*node))
                continue;
            lifeline->m_fileWidth = node->rect.width();
            lifeline->updateGeometry();
            lifeline->setPos(node->rect.center().x(), node->rect.top());
        }
    }
    if (everyOnePlaced && !items.isEmpty()) {
        // The file's places, also with auto layout. Messages are measured from each
        // lifeline's top: the heads share the highest top, so that messages stay level.
        double top = std::numeric_limits<double>::infinity();
        for (const LifelineItem *lifeline : std::as_const(items))
            top = std::min(top, lifeline->pos().y());
        for (LifelineItem *lifeline : std::as_const(items))
            lifeline->setPos(lifeline->pos().x(), top);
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
    // 200 apart, wider where two heads would otherwise touch.
    double x = 100;
    for (int i = 0; i < lifelines.size(); ++i) {
        if (i > 0) {
            const double apart = (lifelines.at(i - 1)->m_headWidth + lifelines.at(i)->m_headWidth) / 2 + 20;
            x += std::max(200.0, apart);
        }
        lifelines.at(i)->setPos(x, 50);
    }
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

namespace {

bool isTimeInterval(const DiagramConnection &connection)
{
    return connection.arrowHead == QLatin1String("interval")
        || (connection.type == QLatin1String("CGIMscMessage") && connection.graphicType == 119);
}

// The view's height (in lifeline coordinates) of a height of the file's drawing: between
// two drawn messages in proportion, beyond them at the file's scale.
double viewHeight(const QList<QPointF> &fileToView, double fileY)
{
    const QPointF &first = fileToView.constFirst();
    const QPointF &last = fileToView.constLast();
    if (fileY <= first.x())
        return first.y() - (first.x() - fileY);
    if (fileY >= last.x())
        return last.y() + (fileY - last.x());
    for (qsizetype i = 0; i + 1 < fileToView.size(); ++i) {
        const QPointF &a = fileToView.at(i);
        const QPointF &b = fileToView.at(i + 1);
        if (fileY > b.x())
            continue;
        const double span = b.x() - a.x();
        return span > 0 ? a.y() + (b.y() - a.y()) * (fileY - a.x()) / span : a.y();
    }
    return last.y();
}

} // namespace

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
    // Each drawn message's height in the file and in the view, top to bottom; and the time
    // intervals with the height of the place they take in the order.
    QList<QPointF> fileToView;
    QList<std::pair<qsizetype, double>> intervals;
    for (const qsizetype index : messagesInTimeOrder(diagram->connections)) {
        const DiagramConnection &connection = diagram->connections.at(index);
        if (isTimeInterval(connection)) {
            // Not a message: it takes no place of its own, it spans those between its ends.
            intervals.append({index, 100 + 40 * drawn});
            continue;
        }
        LifelineItem *sender = findEnd(connection.sourceId);
        LifelineItem *receiver = findEnd(connection.targetId);
        if (!sender || !receiver)
            continue;
        const double y = 100 + 40 * drawn;
        bottom = std::max(bottom, y);
        auto *message = new MessageItem(sender, receiver, y);
        if (sender->m_fileFonts)
            message->m_font = diagramFont(connection.labelFont, message->m_font);
        message->m_name = connection.label;
        if (connection.lineStyle.contains(QLatin1String("dash"), Qt::CaseInsensitive))
            message->m_messageKind = 2;
        // The label is part of the bounds: recomputed with the name in place.
        message->updatePosition();
        message->update();
        message->setZValue(2);
        addItem(message);
        ++drawn;
        if (!connection.points.isEmpty()) {
            const double fileY = connection.points.constFirst().y();
            if (fileToView.isEmpty() || fileY > fileToView.constLast().x())
                fileToView.append(QPointF(fileY, y));
        }
        qDebug() << "  Drew message from" << sender->m_name << "to" << receiver->m_name << "at y=" << y;
    }

    for (const auto &[index, slot] : std::as_const(intervals)) {
        const DiagramConnection &connection = diagram->connections.at(index);
        LifelineItem *lifeline = findEnd(connection.sourceId);
        if (!lifeline)
            lifeline = findEnd(connection.targetId);
        if (!lifeline)
            continue;
        const QList<QPointF> &file = connection.points;
        double start = slot;
        double end = slot + 40;
        if (file.size() >= 2) {
            const double fileStart = std::min(file.constFirst().y(), file.constLast().y());
            const double fileEnd = std::max(file.constFirst().y(), file.constLast().y());
            start = fileToView.isEmpty() ? slot : viewHeight(fileToView, fileStart);
            end = fileToView.isEmpty() ? slot + (fileEnd - fileStart) : viewHeight(fileToView, fileEnd);
        }
        // Below the head, and long enough to be seen.
        const double above = lifeline->m_headHeight + 4 - start;
        if (above > 0) {
            start += above;
            end += above;
        }
        end = std::max(end, start + 10);
        auto *mark = new MessageItem(lifeline, lifeline, start);
        if (lifeline->m_fileFonts)
            mark->m_font = diagramFont(connection.labelFont, mark->m_font);
        mark->m_name = connection.label;
        mark->m_messageKind = MessageItem::TimeIntervalKind;
        mark->m_endY = end;
        // Where the file draws the mark: its stroke's distance from the lifeline.
        if (file.size() >= 3 && file.at(1).x() - file.constFirst().x() > 0)
            mark->m_markOffset = file.at(1).x() - file.constFirst().x();
        mark->updatePosition();
        mark->update();
        mark->setZValue(2);
        addItem(mark);
        bottom = std::max(bottom, end);
        qDebug() << "  Drew time interval on" << lifeline->m_name << "from y=" << start << "to" << end;
    }

    const double height = drawn > 0 || bottom > 100 ? bottom + 50 : 150;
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
