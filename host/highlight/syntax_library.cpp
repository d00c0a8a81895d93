// The highlighting module: the syntax definitions of KSyntaxHighlighting (Qt 5, headless)
// behind the plain table of syntax_module.h. The library's default styles become the
// listing's two emphases: keywords, control flow, data types and preprocessor lines bold;
// comments, documentation and whatever the comment syntaxes put inside them (tags,
// variables, alerts, region markers, modelines) italic; the rest none. The highlighter is
// the subclass the library asks for, and stays in here.
#include "host/highlight/syntax_module.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace ksh = KSyntaxHighlighting;

namespace {

// What a format gives a stretch: its emphasis, and whether it is the preprocessor's (a
// line that begins with it is a preprocessor line).
constexpr uint8_t kUnknown = 0xFF;
constexpr uint8_t kPreprocessor = 4;

// The syntaxes that other syntaxes include inside their comments: all of their formats
// stay in italics, whatever their styles (the tags of documentation comments are keywords
// or types to the library).
constexpr const char* kCommentSyntaxes[] = {"Alerts",  "Comments",  "Doxygen",      "DoxygenLua",
                                            "Javadoc", "Modelines", "SPDX-Comments"};

uint8_t emphasisOfStyle(ksh::Theme::TextStyle style)
{
    switch (style) {
    case ksh::Theme::Keyword:
    case ksh::Theme::ControlFlow:
    case ksh::Theme::DataType: return kSyntaxBold;
    case ksh::Theme::Preprocessor: return kSyntaxBold | kPreprocessor;
    case ksh::Theme::Comment:
    case ksh::Theme::Documentation:
    case ksh::Theme::Annotation:
    case ksh::Theme::CommentVar:
    case ksh::Theme::RegionMarker:
    case ksh::Theme::Information:
    case ksh::Theme::Warning:
    case ksh::Theme::Alert: return kSyntaxItalic;
    default: return 0;
    }
}

bool byNameInAnyCase(const ksh::Definition& a, const ksh::Definition& b)
{
    return QString::compare(a.name(), b.name(), Qt::CaseInsensitive) < 0;
}

}  // namespace

struct SyntaxLibrary {
    ksh::Repository repository;
    std::vector<ksh::Definition> listed;  // the syntaxes a user may name
    // What each format gives, by the format's number (kUnknown until it is first met).
    std::vector<uint8_t> byFormat;
};

namespace {

void growFormats(SyntaxLibrary& library, size_t id)
{
    if (id >= library.byFormat.size())
        library.byFormat.resize(std::max<size_t>(id + 1, 2 * library.byFormat.size()), kUnknown);
}

bool isCommentSyntax(const ksh::Definition& definition)
{
    for (const char* name : kCommentSyntaxes)
        if (definition.name() == QLatin1String(name))
            return true;
    return false;
}

// The formats of the comment syntaxes that definition includes, italic.
void learnCommentFormats(SyntaxLibrary& library, const ksh::Definition& definition)
{
    for (const ksh::Definition& included : definition.includedDefinitions()) {
        if (!isCommentSyntax(included))
            continue;
        for (const ksh::Format& format : included.formats()) {
            growFormats(library, format.id());
            library.byFormat[format.id()] = kSyntaxItalic;
        }
    }
}

uint8_t formatEffect(SyntaxLibrary& library, const ksh::Format& format)
{
    const size_t id = format.id();
    growFormats(library, id);
    uint8_t& effect = library.byFormat[id];
    if (effect == kUnknown)
        effect = emphasisOfStyle(format.textStyle());
    return effect;
}

// Reads the lines of one text: the library's highlighter, which hands each line's formats
// to applyFormat, where they are joined into emphasised stretches.
class LineReader final : public ksh::AbstractHighlighter {
public:
    explicit LineReader(SyntaxLibrary& library) : library_(library) {}

    void read(QStringView line, SyntaxStretchFn stretch, void* context)
    {
        stretch_ = stretch;
        context_ = context;
        preprocessorLine_ = false;
        held_ = {};
        state_ = highlightLine(line, state_);
        flush();
    }

protected:
    void applyFormat(int offset, int length, const ksh::Format& format) override
    {
        if (length <= 0)
            return;
        const uint8_t effect = formatEffect(library_, format);
        if (offset == 0)
            preprocessorLine_ = (effect & kPreprocessor) != 0;
        uint8_t emphasis = effect & (kSyntaxBold | kSyntaxItalic);
        // A preprocessor line is bold throughout, its comments aside.
        if (preprocessorLine_ && emphasis == 0)
            emphasis = kSyntaxBold;
        const auto start = static_cast<size_t>(offset);
        if (emphasis == held_.emphasis && start == held_.offset + held_.length) {
            held_.length += static_cast<size_t>(length);
            return;
        }
        flush();
        held_ = {start, static_cast<size_t>(length), emphasis};
    }

private:
    void flush()
    {
        if (held_.emphasis != 0 && held_.length > 0)
            stretch_(context_, held_.offset, held_.length, held_.emphasis);
        held_ = {};
    }

    struct Stretch {
        size_t offset = 0;
        size_t length = 0;
        uint8_t emphasis = 0;
    };

    SyntaxLibrary& library_;
    ksh::State state_;
    SyntaxStretchFn stretch_ = nullptr;
    void* context_ = nullptr;
    bool preprocessorLine_ = false;
    Stretch held_;
};

}  // namespace

struct SyntaxReader {
    explicit SyntaxReader(SyntaxLibrary& library) : lines(library) {}
    LineReader lines;
};

namespace {

SyntaxLibrary* openLibrary(std::string& error)
{
    auto* library = new SyntaxLibrary;
    for (const ksh::Definition& definition : library->repository.definitions())
        if (definition.isValid() && !definition.isHidden())
            library->listed.push_back(definition);
    if (library->listed.empty()) {
        delete library;
        error = "no syntax definitions were found";
        return nullptr;
    }
    std::sort(library->listed.begin(), library->listed.end(), byNameInAnyCase);
    return library;
}

size_t syntaxCount(const SyntaxLibrary* library) { return library->listed.size(); }

std::string syntaxName(const SyntaxLibrary* library, size_t syntax)
{
    return library->listed[syntax].name().toStdString();
}

int listedNumber(const SyntaxLibrary* library, const ksh::Definition& definition)
{
    if (!definition.isValid())
        return -1;
    const auto found = std::find(library->listed.begin(), library->listed.end(), definition);
    return found == library->listed.end() ? -1 : static_cast<int>(found - library->listed.begin());
}

int syntaxByName(const SyntaxLibrary* library, std::string_view name)
{
    const QString wanted = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    for (size_t i = 0; i < library->listed.size(); ++i)
        if (QString::compare(library->listed[i].name(), wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int syntaxByFileName(const SyntaxLibrary* library, std::string_view fileName)
{
    const QString name = QString::fromUtf8(fileName.data(), static_cast<int>(fileName.size()));
    return listedNumber(library, library->repository.definitionForFileName(name));
}

SyntaxReader* startReading(SyntaxLibrary* library, int syntax)
{
    const ksh::Definition& definition = library->listed[static_cast<size_t>(syntax)];
    learnCommentFormats(*library, definition);
    auto* reader = new SyntaxReader(*library);
    reader->lines.setDefinition(definition);
    return reader;
}

void readLine(SyntaxReader* reader, const char16_t* text, size_t length, SyntaxStretchFn stretch,
              void* context)
{
    reader->lines.read(QStringView(text, static_cast<qsizetype>(length)), stretch, context);
}

void stopReading(SyntaxReader* reader) { delete reader; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const SyntaxOperations* tarnelSyntaxOperations()
{
    static constexpr SyntaxOperations kOperations = {openLibrary,  syntaxCount,      syntaxName,
                                                     syntaxByName, syntaxByFileName, startReading,
                                                     readLine,     stopReading};
    return &kOperations;
}
