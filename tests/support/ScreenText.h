#pragma once

#include <QRect>
#include <QString>
#include <QVector>

class QImage;

// What a picture of a window says, as tesseract reads it: its text, and where
// each word stands, so that a test can find a control by its label the way a
// person does.
class ScreenText {
public:
    struct Word {
        QString text;
        QRect box;
        int line = 0;
    };

    // scratchFolder takes the picture tesseract reads. With a threshold, every grey below it
    // becomes black and every other white first: pale type, such as a field's placeholder on a
    // coloured page, then stands out.
    ScreenText(const QImage& picture, const QString& scratchFolder, int threshold = 0);

    QString text() const { return text_; }
    bool contains(const QString& phrase) const { return text_.contains(phrase); }
    // The box around the first run of words on one line that spells the phrase
    // (its words compared whole, punctuation kept, case aside: the first letter of a light word
    // on a dark ground is often misread); empty when none does.
    // With wholeLine, only a phrase that ends its line counts: a label, not the start of a
    // sentence (what stands before it may be a check box read as a mark).
    QRect find(const QString& phrase, bool wholeLine = false) const;
    // Every such box, in reading order: the same label may stand in more than one part of a window.
    QVector<QRect> findAll(const QString& phrase, bool wholeLine = false) const;

private:
    QString text_;
    QVector<Word> words_;
};
