/*
 * Models a sequence of messages between lifelines. An interaction holds its lifelines and messages
 * through shared pointers, and a message refers to its two ends by text, not by pointer.
 */
#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

class RhapsodyLifeline : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyLifeline>;

    RhapsodyLifeline();

    QString iconName() const override;
    QString toString() const override;

    QString represents;
    QString instanceName;
};

class RhapsodyMessage : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyMessage>;

    RhapsodyMessage();

    QString iconName() const override;
    QString toString() const override;

    QString from;
    QString to;
    QString message;
    QString topic;
    int sequenceNumber = 0;
    QString type = QStringLiteral("async");
};

class RhapsodyInteraction : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyInteraction>;

    RhapsodyInteraction();

    // By name first, then by what the lifeline represents.
    RhapsodyLifeline::Ptr findLifeline(const QString &name) const;

    QString iconName() const override;
    QString toString() const override;

    // Filling these lists does not touch the inherited children or set a parent; only addChild
    // does that.
    QList<RhapsodyLifeline::Ptr> lifelines;
    QList<RhapsodyMessage::Ptr> messages;
    QString useCase;
};

} // namespace quillmar
