#!/usr/bin/env python3
"""Writes resources/passphraseWords.txt, the word list of the passphrase generator.

The list is drawn from the Debian word lists (packages wamerican and wamerican-large):
lower-case ASCII words of 3 to 10 letters in a fixed length distribution, since the
generator's entropy figures rest on the list's size. Base words are preferred over their
inflected forms; within a group the choice is a stable hash order, so a re-run gives the
same file. Offensive words are left out.

Usage: tools/make-wordlist.py [output path]
"""

import hashlib
import re
import sys
from pathlib import Path

MEDIUM = Path("/usr/share/dict/american-english")
LARGE = Path("/usr/share/dict/american-english-large")

# Words per length; 14,996 in all.
DISTRIBUTION = {3: 792, 4: 2550, 5: 4024, 6: 2357, 7: 1923, 8: 1791, 9: 1557, 10: 2}

# Slurs and vulgar words that must never appear in a generated passphrase.
BLOCKED = set("""
arse arses ass asses bastard bastards bitch bitches bitchy bollocks boner boob boobs bugger
butt butts chink chinks clit cock cocks coon coons crap crappy cum cunt cunts dago dagos
damn dick dicks dike dikes dildo dyke dykes fag fags faggot fagot fart farts fatso fuck
fucked fucker fucks gay gays gook gooks goy goyim goys homo homos honky horny hussy jap
japs jerkoff jew jewed jews jism jizz kike kikes kraut krauts lesbo lez lezzie nazi nazis
negro negroes nigga nigger niggers nip nips pansy penis pimp pimps piss pissed porn porno
prick pricks pube pubes pussy queer queers rape raped raper rapes rapist retard sadism
scrotum semen sex sexy shag shit shits shitty slut sluts smut spic spics spick tit tits
titty turd turds twat twats vagina wank wanker wench wetback whore whores wog wogs wop
wops yid yids
""".split())

WORD = re.compile(r"[a-z]+")
VOWELS = set("aeiouy")
SUFFIXES = ("s", "es", "ed", "d", "ing", "er", "ers", "est", "ly", "ness")


def read_words(path):
    with path.open(encoding="utf-8", errors="replace") as f:
        return {w for w in (line.strip() for line in f) if WORD.fullmatch(w)}


def stable_key(word):
    return hashlib.sha256(word.encode()).hexdigest()


def is_derived(word, known):
    """True when the word is an inflection of another known word (dogs, baked, running)."""
    for suffix in SUFFIXES:
        if len(word) > len(suffix) + 2 and word.endswith(suffix):
            stem = word[: -len(suffix)]
            if stem in known or stem + "e" in known:
                return True
            if len(stem) > 2 and stem[-1] == stem[-2] and stem[:-1] in known:  # running -> run
                return True
            if stem.endswith("i") and stem[:-1] + "y" in known:  # carries -> carry
                return True
    return False


def has_inflection(word, known):
    return any(word + s in known for s in ("s", "es", "ed", "ing", "er"))


def choose(length, count, medium, large):
    common = sorted((w for w in medium if len(w) == length and w not in BLOCKED),
                    key=lambda w: (is_derived(w, medium), stable_key(w)))
    chosen = common[:count]
    if len(chosen) < count:
        # Short words run out in the common list: take real words of the large list,
        # those with a vowel and an inflected form first (this skips most abbreviations).
        extra = [w for w in large - medium
                 if len(w) == length and w not in BLOCKED and VOWELS & set(w)]
        extra.sort(key=lambda w: (not has_inflection(w, large), stable_key(w)))
        chosen += extra[: count - len(chosen)]
    if len(chosen) != count:
        sys.exit(f"only {len(chosen)} words of {length} letters, {count} wanted")
    return chosen


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "passphraseWords.txt"
    medium = read_words(MEDIUM)
    large = read_words(LARGE) | medium
    words = []
    for length, count in DISTRIBUTION.items():
        words += choose(length, count, medium, large)
    words = sorted(set(words))  # ascending byte order: the generator bisects the list
    assert len(words) == sum(DISTRIBUTION.values())
    out.write_text("\n".join(words) + "\n", encoding="ascii")
    print(f"{out}: {len(words)} words")


if __name__ == "__main__":
    main()
