/*
 * Supplies the spoken-command tables of eight dictation languages. For each language one builder
 * fills a fresh SpokenCommandRules and one accessor keeps the result for the life of the program,
 * so callers share read-only tables. forLanguage turns an optional language code into a pointer to
 * one of them, or null. SpokenCommandEngine applies the commands in table order, so the order of
 * entries is behaviour, while the word lists are sets whose order means nothing. A further
 * language needs a builder, an accessor, a branch in forLanguage and an entry in
 * supportedLanguageCodes.
 */
#include "LocalInference/SpokenCommandRules.h"

namespace {

// The word lists are laid out by hand.
// clang-format off

// Within each language a phrase that contains a shorter command's phrase comes first, so
// «neuer absatz» is consumed before «absatz» can leave a stray «neuer».

SpokenCommandRules makeGerman()
{
    SpokenCommandRules rules;
    // The optional separator accepts "fragezeichen", "frage zeichen" and "frage-zeichen" alike.
    // "doppel punkt" has to be tried before "punkt", which would otherwise match its second word
    // and leave "doppel" with a full stop.
    rules.commands = {
        {"frage[ -]?zeichen", "? "},
        {"ausrufe[ -]?zeichen", "! "},
        {"doppel[ -]?punkt", ": "},
        {"semikolon|strichpunkt", "; "},
        {"komma", ", "},
        {"punkt", ". "},
        {"neuer absatz|absatz[ -]?umbruch", "\n\n"},
        {"neue zeile|nächste zeile|naechste zeile|zeilen[ -]?umbruch", "\n"},
        {"absatz", "\n\n"},
    };
    // Articles, possessives, ordinals and common adjectives that turn the following command into a
    // noun. "neuer" is listed although "neuer absatz" is a command: in "ein neuer Absatz" the word
    // "ein" blocks the long phrase, and "neuer" then blocks the shorter "absatz" further down the
    // table.
    rules.blockedBefore = {
        "der", "die", "das", "den", "dem", "des", "ein", "eine", "einen", "einem", "einer", "eines", "kein",
        "keine", "keinen", "keinem", "keiner", "jede", "jeder", "jedes", "jeden", "jedem", "diese", "dieser",
        "dieses", "diesen", "diesem", "jene", "jenen", "welche", "welchen", "welcher", "mein", "meine",
        "meinen", "meinem", "dein", "deine", "deinen", "sein", "seine", "seinen", "seinem", "ihr", "ihre",
        "ihren", "ihrem", "unser", "unsere", "unseren", "euer", "eure", "im", "am", "vom", "zum", "zur",
        "beim", "ins", "pro", "je", "als", "erste", "ersten", "erster", "zweite", "zweiten", "dritte",
        "dritten", "letzte", "letzten", "letzter", "nächste", "nächsten", "nächster", "vorige", "vorigen",
        "obige", "obigen", "folgende", "folgenden", "neue", "neuen", "neuer", "ganze", "ganzen", "gesamte",
        "gesamten", "lange", "langen", "langer", "kurze", "kurzen", "hohe", "hohen", "hohem", "eigene",
        "eigenen", "leere", "leeren", "springende", "springenden", "fehlende", "fehlenden"
    };
    // Catches nouns spoken without an article, as in "Punkt ist erreicht", by the verb or
    // preposition that follows.
    rules.blockedAfter = {
        "ist", "war", "wird", "wurde", "hat", "hatte", "muss", "soll", "sollte", "kann", "könnte", "darf",
        "sind", "waren", "fehlt", "fehlen", "steht", "stehen", "enthält", "beginnt", "endet", "lautet",
        "bleibt", "gehört", "passt", "setzen", "gesetzt", "machen", "einfügen", "entfernen", "löschen", "in",
        "im", "der", "des", "von", "vom", "aus", "auf", "über", "unter", "mit", "zu", "zum", "zur", "für",
        "nach", "vor", "bei", "bis", "ab", "gemäß", "laut", "uhr"
    };
    rules.numberWords = {
        "eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn", "elf", "zwölf"
    };
    // Compared with the end of a word, so "e" does not cover "wichtigen" and "en" needs its own
    // entry. In "ein wichtiger Punkt" the neighbour "wichtiger" is in no list, but its "er" marks
    // it as part of a chain that leads back to "ein".
    rules.adjectiveEndings = {"e", "en", "er", "es", "em"};
    // Words that may stand inside such a chain without an adjective ending, like "sehr" in "ein
    // sehr wichtiger Punkt".
    rules.adjectiveChainAdverbs = {
        "sehr", "ganz", "besonders", "wirklich", "ziemlich", "recht", "echt", "total", "eher", "so", "zu",
        "noch"
    };
    // The first pattern also takes one comma or full stop and the blanks after the sound, but no
    // line break. The second is anchored and demands a blank after the word, so "Also, wir gehen"
    // becomes "wir gehen", while "das ist also gut" keeps its "also".
    rules.fillerPatterns = {
        R"((?i)\b(ähm|äh|öh|ehm|hmm)\b[,.]?[ \t]*)", R"((?i)^[ \t]*(also|sozusagen|quasi)[ \t]*,?[ \t]+)"
    };
    // German nouns are capitalised, and many end like adjectives: "Kinder" ends in "er". Demanding
    // lower case keeps them out of the chain, so a comma dictated after such a noun is not
    // mistaken for a word.
    rules.adjectiveChainRequiresLowercase = true;
    return rules;
}

SpokenCommandRules makeEnglish()
{
    SpokenCommandRules rules;
    // Patterns match whole words, so "colon" cannot hit the end of "semicolon". "period" is no
    // command here and stays in the text as a word.
    rules.commands = {
        {"question mark", "? "},
        {"exclamation mark|exclamation point", "! "},
        {"semicolon", "; "},
        {"colon", ": "},
        {"comma", ", "},
        {"full stop", ". "},
        {"new paragraph", "\n\n"},
        {"new line|next line|line break", "\n"},
    };
    // Besides determiners and prepositions this holds verbs of editing, so that "insert comma" and
    // "delete question mark" stay words.
    rules.blockedBefore = {
        "a", "an", "the", "this", "that", "these", "those", "each", "every", "one", "another", "any", "no",
        "per", "of", "in", "on", "at", "my", "your", "his", "her", "its", "our", "their", "with", "without",
        "first", "second", "third", "last", "previous", "same", "empty", "blank", "whole", "entire", "long",
        "short", "extra", "missing", "add", "insert", "remove", "delete", "use", "type"
    };
    // Includes nouns that form compounds with a command, such as "comma key" or "colon cancer".
    rules.blockedAfter = {
        "is", "was", "are", "were", "has", "had", "have", "should", "must", "will", "would", "can", "could",
        "may", "might", "of", "in", "at", "on", "for", "from", "to", "with", "below", "above", "contains",
        "starts", "ends", "needs", "settings", "setting", "character", "characters", "rules", "rule",
        "style", "mode", "option", "options", "key", "button", "cancer"
    };
    rules.numberWords = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    rules.fillerPatterns = {R"((?i)\b(um|uh|uhm|erm|ehm|hmm)\b[,.]?[ \t]*)"};
    return rules;
}

SpokenCommandRules makeFrench()
{
    SpokenCommandRules rules;
    // "point à la ligne" must precede both "point" and "à la ligne". Were it missing, "à" would
    // block "point" as a following word, and the later layout command would leave "point" and a
    // line break. Both apostrophe forms and unaccented spellings are listed because ignoring case
    // does not make them equal. The space before ? ! ; and : follows French typography.
    rules.commands = {
        {"point à la ligne|point a la ligne", ".\n"},
        {"point d'interrogation|point d’interrogation", " ? "},
        {"point d'exclamation|point d’exclamation", " ! "},
        {"point-virgule|point virgule", " ; "},
        {"deux-points|deux points", " : "},
        {"virgule", ", "},
        {"point final|point", ". "},
        {"nouveau paragraphe", "\n\n"},
        {"retour à la ligne|retour a la ligne|à la ligne|a la ligne|nouvelle ligne", "\n"},
    };
    // Forms of "avoir" and the scoring verbs protect counted points: in "nous avons gagné deux
    // points" the word "gagné" keeps "deux points" from becoming a colon.
    rules.blockedBefore = {
        "le", "la", "les", "l", "un", "une", "des", "du", "de", "d", "ce", "cet", "cette", "ces", "mon",
        "ma", "mes", "ton", "ta", "tes", "son", "sa", "ses", "notre", "nos", "votre", "vos", "leur", "leurs",
        "au", "aux", "chaque", "quel", "quelle", "quels", "quelles", "aucun", "aucune", "premier",
        "première", "dernier", "dernière", "nouveau", "nouvel", "nouvelle", "prochain", "prochaine", "autre",
        "même", "seul", "seule", "unique", "bon", "bonne", "mauvais", "grand", "grande", "petit", "petite",
        "gros", "vrai", "faux", "sur", "en", "par", "pour", "avec", "sans", "vers", "entre", "à", "a", "ai",
        "as", "avons", "avez", "ont", "marqué", "gagné", "perdu", "obtenu", "fait", "mis"
    };
    // French adjectives often follow their noun, hence entries such as "fort" and "commun" for
    // "point fort" and "point commun".
    rules.blockedAfter = {
        "est", "était", "sera", "a", "doit", "peut", "sont", "étaient", "manque", "reste", "contient", "de",
        "du", "des", "à", "au", "aux", "en", "sur", "dans", "pour", "par", "avec", "que", "qui", "important",
        "importante", "importants", "importantes", "essentiel", "principal", "commun", "communs", "fort",
        "forts", "faible", "faibles", "positif", "positifs", "négatif", "négatifs", "précis"
    };
    // Elided words are joined to whatever follows, so they can only be recognised by how they
    // begin, as in "point d'arrivée". "point d'interrogation" is unaffected, because there the
    // "d'" belongs to the command's own pattern.
    rules.blockedAfterPrefixes = {"d'", "d’", "l'", "l’", "qu'", "qu’"};
    rules.numberWords = {
        "un", "une", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix"
    };
    // The letter tests on both sides keep the sounds from matching inside words: "heu" is found in
    // "heureux" and "hum" in "humain", but a letter follows each.
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(euh+|heu+|hum+)(?![\p{L}])[,.]?[ \t]*)"};
    return rules;
}

SpokenCommandRules makeSpanish()
{
    SpokenCommandRules rules;
    // The three "punto y" phrases come before "coma" and "punto"; otherwise "punto y aparte" would
    // yield a full stop followed by a stray "y aparte". Within an entry the longer alternative
    // also goes first, since the regular expression takes the first one that fits: "punto final"
    // before "punto".
    rules.commands = {
        {"punto y aparte", ".\n\n"},
        {"punto y seguido", ". "},
        {"punto y coma", "; "},
        {"signo de interrogación|signo de interrogacion|signo de pregunta|cierra interrogación|cierra interrogacion", "? "},
        {"signo de exclamación|signo de exclamacion|signo de admiración|signo de admiracion|cierra exclamación|cierra exclamacion", "! "},
        {"dos puntos", ": "},
        {"coma", ", "},
        {"punto final|punto", ". "},
        {"nuevo párrafo|nuevo parrafo", "\n\n"},
        {"nueva línea|nueva linea|salto de línea|salto de linea", "\n"},
    };
    // The verbs at the end guard "dos puntos" when it counts something, as in "tenemos dos
    // puntos".
    rules.blockedBefore = {
        "el", "la", "los", "las", "lo", "un", "una", "unos", "unas", "este", "esta", "estos", "estas", "ese",
        "esa", "esos", "esas", "aquel", "aquella", "mi", "mis", "tu", "tus", "su", "sus", "nuestro",
        "nuestra", "nuestros", "nuestras", "cada", "otro", "otra", "ningún", "ninguna", "primer", "primero",
        "primera", "último", "última", "siguiente", "nuevo", "nueva", "mismo", "misma", "cierto", "cierta",
        "buen", "buena", "gran", "en", "al", "del", "de", "por", "con", "sin", "hasta", "sobre", "ganamos",
        "ganó", "perdimos", "perdió", "tenemos", "tiene", "hay", "sumamos", "suma"
    };
    rules.blockedAfter = {
        "es", "está", "era", "fue", "ha", "tiene", "debe", "puede", "son", "están", "falta", "de", "del",
        "en", "con", "para", "sobre", "que", "importante", "importantes", "principal", "clave", "más",
        "menos", "fuerte", "débil", "medio", "muerto", "final"
    };
    rules.numberWords = {
        "uno", "una", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez"
    };
    // "mmm+" needs at least three letters and "eeh+" two e's, so "mm" and a plain "eh" stay in the
    // text.
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(ehm+|eeh+|mmm+)(?![\p{L}])[,.]?[ \t]*)"};
    return rules;
}

SpokenCommandRules makeItalian()
{
    SpokenCommandRules rules;
    // "punto e virgola" has to run before "virgola", which would match its last word and leave
    // "punto e" in front of a comma.
    rules.commands = {
        {"punto a capo", ".\n"},
        {"punto interrogativo", "? "},
        {"punto esclamativo", "! "},
        {"punto e virgola", "; "},
        {"due punti", ": "},
        {"virgola", ", "},
        {"punto fermo|punto", ". "},
        {"nuovo paragrafo", "\n\n"},
        {"a capo|nuova riga|nuova linea", "\n"},
    };
    // Accents count: "è" (is) blocks a command, whereas "e" (and) is absent and lets one through.
    rules.blockedBefore = {
        "il", "lo", "la", "i", "gli", "le", "l", "un", "uno", "una", "questo", "questa", "questi", "queste",
        "quel", "quello", "quella", "quei", "quelle", "mio", "mia", "miei", "mie", "tuo", "tua", "suo",
        "sua", "nostro", "nostra", "vostro", "vostra", "loro", "ogni", "altro", "altra", "nessun", "nessuna",
        "primo", "prima", "ultimo", "ultima", "prossimo", "prossima", "nuovo", "nuova", "stesso", "stessa",
        "certo", "certa", "buon", "buona", "al", "allo", "alla", "ai", "del", "dello", "della", "nel",
        "nello", "nella", "sul", "sulla", "in", "su", "di", "da", "per", "con", "fino", "a", "è", "sono",
        "era", "abbiamo", "ha", "hanno", "segnato", "vinto", "perso"
    };
    rules.blockedAfter = {
        "è", "era", "sono", "ha", "deve", "può", "manca", "di", "del", "della", "dei", "delle", "dello",
        "in", "su", "per", "che", "con", "importante", "importanti", "principale", "chiave", "debole",
        "forte"
    };
    // Covers joined forms such as "punto d'incontro" and "punto dell'ordine", with either
    // apostrophe.
    rules.blockedAfterPrefixes = {"dell'", "dell’", "d'", "d’", "all'", "all’"};
    rules.numberWords = {
        "uno", "una", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove", "dieci"
    };
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(ehm+|uhm+|mmm+)(?![\p{L}])[,.]?[ \t]*)"};
    return rules;
}

SpokenCommandRules makePortuguese()
{
    SpokenCommandRules rules;
    // "ponto parágrafo" ends the sentence and opens a paragraph in one command, so it must precede
    // the plain "ponto".
    rules.commands = {
        {"ponto parágrafo|ponto paragrafo", ".\n\n"},
        {"ponto de interrogação|ponto de interrogacao", "? "},
        {"ponto de exclamação|ponto de exclamacao", "! "},
        {"ponto e vírgula|ponto e virgula", "; "},
        {"dois pontos", ": "},
        {"vírgula|virgula", ", "},
        {"ponto final|ponto", ". "},
        {"novo parágrafo|novo paragrafo", "\n\n"},
        {"nova linha|próxima linha|proxima linha", "\n"},
    };
    rules.blockedBefore = {
        "o", "a", "os", "as", "um", "uma", "uns", "umas", "este", "esta", "estes", "estas", "esse", "essa",
        "esses", "essas", "aquele", "aquela", "meu", "minha", "meus", "minhas", "teu", "tua", "seu", "sua",
        "nosso", "nossa", "cada", "outro", "outra", "nenhum", "nenhuma", "primeiro", "primeira", "último",
        "última", "próximo", "próxima", "novo", "nova", "mesmo", "mesma", "certo", "certa", "bom", "boa",
        "ao", "à", "do", "da", "no", "na", "num", "numa", "em", "de", "por", "com", "sem", "até", "sobre",
        "ganhamos", "ganhou", "perdemos", "perdeu", "temos", "tem", "há", "marcou"
    };
    rules.blockedAfter = {
        "é", "era", "foi", "tem", "deve", "pode", "são", "estão", "falta", "de", "do", "da", "em", "com",
        "para", "sobre", "que", "importante", "importantes", "principal", "chave", "forte", "fraco", "morto"
    };
    rules.numberWords = {
        "um", "uma", "dois", "duas", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez"
    };
    // "nenhum" ends in "hum"; the test for a preceding letter is what keeps it whole.
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(hã+|hum+|ahn+|uhm+)(?![\p{L}])[,.]?[ \t]*)"};
    return rules;
}

SpokenCommandRules makeDutch()
{
    SpokenCommandRules rules;
    rules.commands = {
        {"vraag[ -]?teken", "? "},
        {"uitroep[ -]?teken", "! "},
        {"punt[ -]?komma", "; "},
        {"dubbele punt", ": "},
        {"komma", ", "},
        {"punt", ". "},
        {"nieuwe alinea", "\n\n"},
        {"nieuwe regel|volgende regel", "\n"},
        {"alinea", "\n\n"},
    };
    // Uninflected adjectives such as "belangrijk" and "goed" are listed because they lack the "e"
    // that the chain test looks for.
    rules.blockedBefore = {
        "de", "het", "een", "deze", "dit", "die", "dat", "mijn", "jouw", "je", "zijn", "haar", "ons", "onze",
        "jullie", "hun", "elk", "elke", "ieder", "iedere", "welk", "welke", "geen", "eerste", "tweede",
        "derde", "laatste", "volgende", "vorige", "nieuwe", "nieuw", "zelfde", "belangrijk", "goed", "lange",
        "korte", "hele", "op", "in", "aan", "van", "met", "per", "bij", "tot", "hebben", "heeft", "scoorden",
        "scoorde", "verloren", "wonnen"
    };
    rules.blockedAfter = {
        "is", "was", "wordt", "werd", "heeft", "moet", "kan", "zijn", "waren", "ontbreekt", "staat", "van",
        "in", "op", "met", "voor", "over", "bij", "uit", "naar", "die", "dat"
    };
    rules.numberWords = {"een", "twee", "drie", "vier", "vijf", "zes", "zeven", "acht", "negen", "tien"};
    // The lower-case demand stays off, since Dutch does not capitalise its nouns and case would
    // tell nothing.
    rules.adjectiveEndings = {"e"};
    rules.adjectiveChainAdverbs = {"heel", "erg", "zeer", "echt", "best", "nogal", "te"};
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(ehm+|uhm+|euh+|uh+)(?![\p{L}])[,.]?[ \t]*)"};
    // "het" is an article but also a pronoun that can end a sentence: "hoe gaat het vraagteken"
    // should give "hoe gaat het?". The keys must equal the pattern strings in commands character
    // for character; after a change on one side only, the exception would no longer be found.
    rules.allowedBeforeByCommand = {
        {"vraag[ -]?teken", {"het"}},
        {"uitroep[ -]?teken", {"het"}},
    };
    return rules;
}

SpokenCommandRules makePolish()
{
    SpokenCommandRules rules;
    // Only the listed forms match, so declined ones such as "przecinka" or "kropki" remain words
    // without help from the lists below.
    rules.commands = {
        {"znak zapytania", "? "},
        {"znak wykrzyknika|wykrzyknik", "! "},
        {"dwukropek", ": "},
        {"średnik|srednik", "; "},
        {"przecinek", ", "},
        {"kropka", ". "},
        {"nowy akapit", "\n\n"},
        {"nowa linia|nowy wiersz|następna linia|nastepna linia|następny wiersz|nastepny wiersz", "\n"},
        {"akapit", "\n\n"},
    };
    rules.blockedBefore = {
        "ten", "ta", "to", "te", "tego", "tej", "temu", "tym", "tą", "tych", "jeden", "jedna", "jedno",
        "każdy", "każda", "każde", "żaden", "żadna", "mój", "moja", "moje", "twój", "twoja", "jego", "jej",
        "nasz", "nasza", "wasz", "wasza", "ich", "pierwszy", "pierwsza", "drugi", "druga", "trzeci",
        "trzecia", "ostatni", "ostatnia", "następny", "następna", "poprzedni", "poprzednia", "nowy", "nowa",
        "ważny", "ważna", "długi", "krótki", "cały", "jest", "był", "była", "było", "są", "w", "we", "na",
        "do", "z", "ze", "o", "po", "przez", "dla", "przy", "od", "jako"
    };
    rules.blockedAfter = {
        "jest", "był", "była", "było", "będzie", "są", "były", "ma", "musi", "powinien", "powinna",
        "zawiera", "brakuje", "to", "w", "we", "na", "z", "ze", "do", "nad", "pod", "o", "od", "dla",
        "który", "która", "które"
    };
    rules.numberWords = {
        "jeden", "jedna", "dwa", "dwie", "trzy", "cztery", "pięć", "sześć", "siedem", "osiem", "dziewięć",
        "dziesięć"
    };
    // A drawn-out "yyy" or "eee" needs three letters or more, "hmm" at least two m's.
    rules.fillerPatterns = {R"((?i)(?<![\p{L}])(y{3,}|e{3,}|hmm+|ehm+)(?![\p{L}])[,.]?[ \t]*)"};
    return rules;
}

// clang-format on

} // namespace

const SpokenCommandRules& SpokenCommandRules::german()
{
    // Built on the first call and only once, even if several threads arrive together. The
    // reference stays valid until the program ends, which is what lets forLanguage return its
    // address. The other accessors work the same way.
    static const SpokenCommandRules rules = makeGerman();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::english()
{
    static const SpokenCommandRules rules = makeEnglish();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::french()
{
    static const SpokenCommandRules rules = makeFrench();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::spanish()
{
    static const SpokenCommandRules rules = makeSpanish();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::italian()
{
    static const SpokenCommandRules rules = makeItalian();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::portuguese()
{
    static const SpokenCommandRules rules = makePortuguese();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::dutch()
{
    static const SpokenCommandRules rules = makeDutch();
    return rules;
}

const SpokenCommandRules& SpokenCommandRules::polish()
{
    static const SpokenCommandRules rules = makePolish();
    return rules;
}

const QStringList& SpokenCommandRules::supportedLanguageCodes()
{
    // Kept by hand beside the branches of forLanguage: a code added only here would be offered as
    // supported and still yield null.
    static const QStringList codes{"de", "en", "fr", "es", "it", "pt", "nl", "pl"};
    return codes;
}

const SpokenCommandRules* SpokenCommandRules::forLanguage(const std::optional<QString>& languageCode)
{
    // Automatic detection has no code, so it gets no rules. Callers must test for null and must
    // not delete the result.
    if (!languageCode)
        return nullptr;
    const QString code = languageCode->toLower();
    if (code == u"de")
        return &german();
    if (code == u"en")
        return &english();
    if (code == u"fr")
        return &french();
    if (code == u"es")
        return &spanish();
    if (code == u"it")
        return &italian();
    if (code == u"pt")
        return &portuguese();
    if (code == u"nl")
        return &dutch();
    if (code == u"pl")
        return &polish();
    return nullptr;
}
