#pragma once

#include <QList>
#include <QStringList>

#include <memory>

namespace QtCSV {

// A table of rows of strings; rows may differ in length.
class AbstractData {
public:
    virtual ~AbstractData() = default;
    virtual void appendEmptyRow() = 0;
    virtual void appendRow(const QStringList& values) = 0;
    virtual void clear() = 0;
    virtual bool isEmpty() const = 0;
    virtual int rowCount() const = 0;
    // A copy of the row; empty for an index out of range.
    virtual QStringList rowAt(int row) const = 0;
};

class StringData : public AbstractData {
public:
    StringData();
    ~StringData() override;
    StringData(const StringData& other);
    StringData& operator=(const StringData& other);

    void appendEmptyRow() override;
    void appendRow(const QStringList& values) override;
    void clear() override;
    bool isEmpty() const override;
    int rowCount() const override;
    QStringList rowAt(int row) const override;

private:
    std::unique_ptr<QList<QStringList>> rows_;
};

} // namespace QtCSV
