/*
 * Maps a feedback key of the password strength estimate to its sentence and translates that
 * sentence on each call. The table is built on first use and holds pointers to the untranslated
 * literals, so a language change takes effect with the next lookup.
 */
#include "setup/texts/StrengthFeedback.h"

#include <QCoreApplication>
#include <QHash>

QString strengthFeedbackText(const QString& key)
{
    // QT_TRANSLATE_NOOP only marks the literals for extraction and leaves them in the source
    // language. The context given there has to match the one passed to translate below, or the
    // translation is not found.
    static const QHash<QString, const char*> table = {
        {"add_another_word_or_two_uncommon_words_are_better",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Add another word or two. Uncommon words are better.")},
        {"this_is_common_password_or_name",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Contains common password or a name.")},
        {"adjacent_keys_are_easy_to_guess",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Adjacent characters are easily guessable.")},
        {"repeats_like_aaa_or_abcabcabc_are_easy_to_guess",
         QT_TRANSLATE_NOOP("PasswordGenerator", "A repeated sequence of character (like aaa) or a set of characters "
                                                "(like abcabc) can be guessed easily.")},
        {"avoid_repeated_words_and_characters",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Avoid repeated words and characters.")},
        {"sequences_like_abc_or_6543_are_easy_to_guess",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Sequences like abc or 6543 are easy to guess.")},
        {"avoid_sequences", QT_TRANSLATE_NOOP("PasswordGenerator", "Avoid sequences.")},
        {"dates_are_often_easy_to_guess", QT_TRANSLATE_NOOP("PasswordGenerator", "Dates are often easy to guess.")},
        {"avoid_dates_and_years_that_are_associated_with_you",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Avoid dates and years that are associated with you.")},
        {"similar_to_username_or_email",
         QT_TRANSLATE_NOOP("PasswordGenerator", "It seems that your password is similar to an email or username.")},
        {"avoid_username_email_or_other_personal_data",
         QT_TRANSLATE_NOOP("PasswordGenerator", "Avoid entering a username, email, or other personal data.")},
    };
    // The end check must come before value(), since an end iterator has no value to read. An empty
    // key has no entry and therefore also gives an empty string.
    const auto found = table.constFind(key);
    return found == table.constEnd() ? QString() : QCoreApplication::translate("PasswordGenerator", found.value());
}
