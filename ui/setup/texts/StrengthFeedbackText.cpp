/*
 * Answers a feedback key of the strength estimate with a sentence from a cached hash. The first
 * call walks a constant array of key and source text pairs, translates each text and fills the
 * hash, and later calls only look up. The translators therefore have to be installed before the
 * first call.
 */
#include "setup/texts/StrengthFeedbackText.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Both pointers refer to string literals, so an entry owns nothing and needs no cleanup.
struct FeedbackEntry {
    const char* key;
    const char* text;
};

// A new key needs just one entry here, because the hash is filled from the whole array. Keys must
// be unique: with a duplicate, the later entry would replace the earlier one.
const FeedbackEntry kFeedback[] = {
    {"add_another_word_or_two_uncommon_words_are_better",
     QT_TRANSLATE_NOOP("PwdGenerator", "Add another word or two. Uncommon words are better.")},
    {"this_is_common_password_or_name", QT_TRANSLATE_NOOP("PwdGenerator", "Contains common password or a name.")},
    {"adjacent_keys_are_easy_to_guess", QT_TRANSLATE_NOOP("PwdGenerator", "Adjacent characters are easily guessable.")},
    {"repeats_like_aaa_or_abcabcabc_are_easy_to_guess",
     QT_TRANSLATE_NOOP("PwdGenerator", "A repeated sequence of character (like aaa) or a set of characters (like "
                                       "abcabc) can be guessed easily.")},
    {"avoid_repeated_words_and_characters", QT_TRANSLATE_NOOP("PwdGenerator", "Avoid repeated words and characters.")},
    {"sequences_like_abc_or_6543_are_easy_to_guess",
     QT_TRANSLATE_NOOP("PwdGenerator", "Sequences like abc or 6543 are easy to guess.")},
    {"avoid_sequences", QT_TRANSLATE_NOOP("PwdGenerator", "Avoid sequences.")},
    {"dates_are_often_easy_to_guess", QT_TRANSLATE_NOOP("PwdGenerator", "Dates are often easy to guess.")},
    {"avoid_dates_and_years_that_are_associated_with_you",
     QT_TRANSLATE_NOOP("PwdGenerator", "Avoid dates and years that are associated with you.")},
    {"similar_to_username_or_email",
     QT_TRANSLATE_NOOP("PwdGenerator", "It seems that your password is similar to an email or username.")},
    {"avoid_username_email_or_other_personal_data",
     QT_TRANSLATE_NOOP("PwdGenerator", "Avoid entering a username, email, or other personal data.")},
};

// Translated once: a later change of language leaves the texts as they were.
const QHash<QString, QString>& feedbackTexts()
{
    // The lambda runs once, when the static is initialised, and the finished hash is read-only
    // from then on.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> table;
        for (const FeedbackEntry& entry : kFeedback)
            table.insert(QString::fromLatin1(entry.key), QCoreApplication::translate("PwdGenerator", entry.text));
        return table;
    }();
    return texts;
}

} // namespace

// QHash::value returns a default QString for a missing key, which is how unknown keys become empty
// text without a separate check.
QString strengthFeedbackText(const QString& key) { return feedbackTexts().value(key); }
