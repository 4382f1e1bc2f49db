#pragma once

#include <QString>
#include <QVariantMap>

// The print page of an export document: one HTML table with one block per
// item, in locale-aware title order. Every text from the document is escaped.
namespace PrintPage {
QString pageHtml(const QString& document);
QString itemHtml(const QVariantMap& item);
QString headerHtml(const QString& title, const QString& category);
QString fieldRowsHtml(const QVariantList& fields);
QString sectionRowHtml(const QVariantList& fields);
QString notesRowHtml(const QString& note);
QString lastModifiedRowHtml(quint32 updatedAt);
} // namespace PrintPage
