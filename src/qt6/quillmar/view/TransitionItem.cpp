#include "view/TransitionItem.h"

#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyState.h"
#include "view/DiagramScene.h"
#include "view/DrawnOutline.h"
#include "view/StateItem.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// Unit vector from a to b; the zero vector when they coincide.
QPointF unitVector(const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    return len > 0 ? d / len : QPointF(0, 0);
}

// The state's own shape in the scene: the box or symbol, no margin, no text beside it.
QRectF bodyOf(const StateItem *state)
{
    return state ? state->mapRectToScene(state->m_rect) : QRectF();
}

// A loop on the top right corner of a state the file draws no loop for.
QList<QPointF> defaultLoop(const QRectF &r)
{
    const double reach = std::clamp(std::min(r.width(), r.height()) / 3, 8.0, 24.0);
    return {QPointF(r.right() - reach, r.top()), QPointF(r.right() - reach, r.top() - reach),
            QPointF(r.right() + reach, r.top() - reach), QPointF(r.right() + reach, r.top() + reach),
            QPointF(r.right(), r.top() + reach)};
}

} // namespace

void TransitionItem::setFileRoute(const QList<QPointF> &route, bool rectilinear, const QRectF &labelPlace,
                                  const QRectF &sourceBody, const QRectF &targetBody)
{
    m_fileRoute = route.size() >= 2 ? route : QList<QPointF>();
    m_rectilinear = rectilinear;
    m_fileLabelPlace = labelPlace;
    m_fileSourceRect = sourceBody.isNull() ? bodyOf(m_source) : sourceBody;
    m_fileTargetRect = targetBody.isNull() ? bodyOf(m_target) : targetBody;
    m_labelAnchor = LabelAnchor();
    updatePosition();
}

TransitionItem::TransitionItem(StateItem *source, StateItem *target, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_source(source), m_target(target)
{
    m_font.setPointSize(8);
    if (m_source)
        m_source->m_endOf.append(this);
    if (m_target && m_target != m_source)
        m_target->m_endOf.append(this);
    updatePosition();
}

TransitionItem::~TransitionItem()
{
    for (StateItem *state : {m_source, m_target}) {
        if (state) {
            state->removeTransition(this);
            state->m_endOf.removeAll(this);
        }
    }
}

void TransitionItem::detachState(StateItem *state)
{
    if (m_source == state)
        m_source = nullptr;
    if (m_target == state)
        m_target = nullptr;
}

QPointF TransitionItem::edgePoint(QGraphicsItem *item, const QPointF &towards) const
{
    if (!item)
        return QPointF(0, 0);
    // A state's texts drawn beside its symbol (a time event's name) are no part of its edge.
    const auto *state = dynamic_cast<const StateItem *>(item);
    const QRectF r = item->mapRectToScene(state ? state->shapeRect() : item->boundingRect());
    const QPointF p0 = r.center();
    const QPointF d = towards - p0;
    const double len = std::hypot(d.x(), d.y());
    if (len < 1)
        return p0;
    const QPointF u = d / len;
    const double tx = (r.width() / 2) / std::abs(u.x() + 0.001);
    const double ty = (r.height() / 2) / std::abs(u.y() + 0.001);
    return p0 + u * std::min(tx, ty) * 0.9;
}

void TransitionItem::updatePosition()
{
    if (!m_source || !m_target)
        return;
    prepareGeometryChange();
    m_path.clear();
    m_labelBox = QRectF();
    if (m_fileRoute.size() >= 2 || m_source == m_target) {
        QList<QPointF> path;
        if (m_fileRoute.size() < 2) {
            path = defaultLoop(bodyOf(m_source));
        } else if (m_source == m_target) {
            // The file's loop moves as a whole with its state.
            const QPointF shift = bodyOf(m_source).topLeft() - m_fileSourceRect.topLeft();
            for (const QPointF &point : std::as_const(m_fileRoute))
                path.append(point + shift);
        } else {
            DiagramConnection line;
            line.route = m_fileRoute;
            line.lineStyle = m_rectilinear ? QStringLiteral("rectilinear_arrows") : QStringLiteral("straight_arrows");
            path = DiagramScene::followedRoute(line, m_fileSourceRect, m_source, m_fileTargetRect, m_target);
            if (path.size() < 2)
                path = m_fileRoute;
        }
        // Each end on the drawn outline of its state, the arrowhead's point included.
        const QPolygonF sourceOutline = DrawnOutline::of(m_source);
        const QPolygonF targetOutline = DrawnOutline::of(m_target);
        path.first() = DrawnOutline::endOn(sourceOutline, path.at(1), path.first());
        path.last() = DrawnOutline::endOn(targetOutline, path.at(path.size() - 2), path.last());
        m_path = path;
        m_line = QLineF(path.first(), path.last());
        if (!labelLines().isEmpty()) {
            m_labelBox = placeLabel();
            if (!m_labelAnchor.isValid() && !m_fileLabelPlace.isNull() && m_fileRoute.size() >= 2) {
                // Taken on the line as the file draws it, where the file draws the states.
                QList<QPolygonF> outlines{sourceOutline, targetOutline};
                const QRectF bodies[2] = {bodyOf(m_source), bodyOf(m_target)};
                const QRectF files[2] = {m_fileSourceRect, m_fileTargetRect};
                for (int i = 0; i < 2; ++i)
                    outlines[i].translate(files[i].topLeft() - bodies[i].topLeft());
                QList<QPointF> drawn = m_fileRoute;
                drawn.first() = DrawnOutline::endOn(outlines.at(0), drawn.at(1), drawn.first());
                drawn.last() = DrawnOutline::endOn(outlines.at(1), drawn.at(drawn.size() - 2), drawn.last());
                m_labelAnchor = LabelAnchor::take(drawn, m_fileLabelPlace.center());
            } else if (m_fileLabelPlace.isNull() && scene()
                       && (!m_labelAnchor.isValid() || m_labelAnchor.segments != m_path.size() - 1)) {
                // First put clear of the boxes and labels about; from then on it keeps its
                // place beside the line, until the line gains or loses an elbow.
                m_labelAnchor = LabelAnchor::take(m_path, m_labelBox.center());
            }
            if (m_labelAnchor.isValid())
                m_labelBox.moveCenter(m_labelAnchor.place(m_path, m_labelBox.center()));
        }
        return;
    }
    const QPointF cs = m_source->mapToScene(m_source->shapeRect().center());
    const QPointF ct = m_target->mapToScene(m_target->shapeRect().center());
    m_line = QLineF(edgePoint(m_source, ct), edgePoint(m_target, cs));
    if (m_offset != 0) {
        const QPointF u = unitVector(m_line.p1(), m_line.p2());
        m_line.translate(m_offset * QPointF(-u.y(), u.x()));
    }
    // Both ends, the arrowhead's point included, on the drawn outlines of the states.
    const QPointF from = DrawnOutline::endOn(DrawnOutline::of(m_source), m_line.p2(), m_line.p1());
    const QPointF to = DrawnOutline::endOn(DrawnOutline::of(m_target), m_line.p1(), m_line.p2());
    m_line = QLineF(from, to);
}

QString TransitionItem::displayText() const
{
    if (!m_label.isEmpty())
        return m_label;
    QString text = m_trigger;
    if (!m_guard.isEmpty())
        text += QLatin1Char('[') + m_guard + QLatin1Char(']');
    // The action always follows a slash: "/action" alone, "trigger / action" after the others.
    if (!m_action.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("/") : QStringLiteral(" / ")) + m_action;
    return text;
}

QStringList TransitionItem::labelLines() const
{
    QString text = displayText();
    if (text.isEmpty())
        return {};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

QRectF TransitionItem::placeLabel() const
{
    const QStringList lines = labelLines();
    const QFontMetricsF metrics(m_font);
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QSizeF size(width + 2, metrics.height() + (lines.size() - 1) * metrics.lineSpacing());
    QRectF box(QPointF(0, 0), size);
    if (!m_fileLabelPlace.isNull() || m_path.size() < 2)
        return box;
    // Candidates beside each segment, the longest first: either side of its middle, then
    // either side nearer its ends, then farther out; the first that no state box and no other
    // label lies under wins.
    QList<int> segments;
    for (int i = 0; i + 1 < m_path.size(); ++i)
        segments.append(i);
    std::stable_sort(segments.begin(), segments.end(), [this](int a, int b) {
        return QLineF(m_path.at(a), m_path.at(a + 1)).length() > QLineF(m_path.at(b), m_path.at(b + 1)).length();
    });
    QList<QRectF> candidates;
    const double gaps[] = {4.0, 4.0 + size.height(), 4.0 + 2 * size.height(), 4.0 + 3 * size.height()};
    for (const double gap : gaps) {
        for (int i : std::as_const(segments)) {
            const QLineF segment(m_path.at(i), m_path.at(i + 1));
            const bool level = std::abs(segment.dx()) >= std::abs(segment.dy());
            for (double at : {0.5, 0.25, 0.75}) {
                const QPointF anchor = segment.pointAt(at);
                if (level) {
                    box.moveCenter(QPointF(anchor.x(), anchor.y() - gap - size.height() / 2));
                    candidates.append(box);
                    box.moveCenter(QPointF(anchor.x(), anchor.y() + gap + size.height() / 2));
                    candidates.append(box);
                } else {
                    box.moveCenter(QPointF(anchor.x() + gap + size.width() / 2, anchor.y()));
                    candidates.append(box);
                    box.moveCenter(QPointF(anchor.x() - gap - size.width() / 2, anchor.y()));
                    candidates.append(box);
                }
            }
        }
    }
    const QGraphicsScene *scene = this->scene();
    // A composite that holds the line's middle holds the line: its area is no box in the way.
    const QLineF middle(m_path.at((m_path.size() - 1) / 2), m_path.at(m_path.size() / 2));
    const QPointF lineMiddle = middle.center();
    const auto clear = [&](const QRectF &candidate) {
        if (!scene)
            return true;
        const QList<QGraphicsItem *> under = scene->items(candidate);
        return std::none_of(under.cbegin(), under.cend(), [&](const QGraphicsItem *item) {
            // Nor on the label of a line placed before.
            if (const auto *other = dynamic_cast<const TransitionItem *>(item))
                return other != this && other->labelRect().intersects(candidate);
            const auto *state = dynamic_cast<const StateItem *>(item);
            if (!state || state->m_stateType == RhapsodyState::Region)
                return false;
            const QRectF body = bodyOf(state);
            return body.intersects(candidate) && !(state->m_holdsStates && body.contains(lineMiddle));
        });
    };
    for (const QRectF &candidate : std::as_const(candidates)) {
        if (clear(candidate))
            return candidate;
    }
    return candidates.isEmpty() ? box : candidates.first();
}

QRectF TransitionItem::labelRect() const
{
    if (!m_path.isEmpty())
        return m_labelBox;
    const QStringList lines = labelLines();
    if (lines.isEmpty())
        return QRectF();
    const QFontMetricsF metrics(m_font);
    const QPointF baseline = labelBaseline();
    QRectF rect;
    for (qsizetype i = 0; i < lines.size(); ++i)
        rect |= metrics.boundingRect(lines.at(i)).translated(baseline + QPointF(0, i * metrics.lineSpacing()));
    return rect;
}

QPointF TransitionItem::labelBaseline() const
{
    const QPointF u = unitVector(m_line.p1(), m_line.p2());
    const QPointF normal(-u.y(), u.x());
    QPointF baseline = m_line.center() + 10 * normal;
    // The label lies wholly on the normal's side of its line, so two transitions drawn apart
    // between the same states keep their labels apart too. This is the first line's baseline;
    // a label of several lines grows away from the line.
    const QFontMetricsF metrics(m_font);
    const QStringList lines = labelLines();
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double below = std::max<qsizetype>(lines.size() - 1, 0) * metrics.lineSpacing();
    if (normal.x() < -0.3)
        baseline.rx() -= width;
    else if (normal.x() <= 0.3)
        baseline.rx() -= width / 2;
    if (normal.y() > 0.3)
        baseline.ry() += metrics.ascent();
    else if (normal.y() >= -0.3)
        baseline.ry() += (metrics.ascent() - metrics.descent()) / 2 - below / 2;
    else
        baseline.ry() -= below;
    return baseline;
}

QRectF TransitionItem::boundingRect() const
{
    QRectF bounds = QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-30, -30, 30, 30);
    if (!m_path.isEmpty())
        bounds = QPolygonF(QVector<QPointF>(m_path.cbegin(), m_path.cend())).boundingRect().adjusted(-12, -12, 12, 12);
    // A long label reaches beyond the margin around the line.
    const QRectF label = labelRect();
    if (!label.isNull())
        bounds |= label.adjusted(-1, -1, 1, 1);
    return bounds;
}

void TransitionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_source || !m_target)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1.5));
    QPointF p1 = m_line.p1();
    if (m_path.size() >= 2) {
        painter->drawPolyline(QPolygonF(QVector<QPointF>(m_path.cbegin(), m_path.cend())));
        p1 = m_path.at(m_path.size() - 2);
    } else {
        painter->drawLine(m_line);
    }
    const QPointF p2 = m_line.p2();
    const QPointF u = unitVector(p1, p2);
    const QPointF b = p2 - 10 * u;
    const QPointF side(u.y(), -u.x());
    painter->setBrush(Qt::black);
    painter->drawPolygon(QPolygonF({p2, b + 5 * side, b - 5 * side}), Qt::OddEvenFill);
    const QStringList lines = labelLines();
    if (lines.isEmpty())
        return;
    painter->setFont(m_font);
    // A light backing keeps the label readable where it crosses a line or a state.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 200));
    painter->drawRect(labelRect());
    painter->setPen(Qt::black);
    // One line per line of the action: drawText would run them together.
    const QPointF baseline = m_path.isEmpty()
        ? labelBaseline()
        : m_labelBox.topLeft() + QPointF(1, QFontMetricsF(m_font).ascent());
    const double step = QFontMetricsF(m_font).lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(baseline + QPointF(0, i * step), lines.at(i));
}

} // namespace quillmar
