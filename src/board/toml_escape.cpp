#include "board/toml_escape.h"

#include <cstdio>

#include "support/cp437.h"

namespace nimb {

bool TomlCannotClassify(char32_t c) {
  return (c >= 0x00A1 && c <= 0x0499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
         (c >= 0xFB26 && c <= 0xFEFE);
}

namespace {

// One character of the text: a well-formed UTF-8 code point, or a single byte that starts none
// (which toml++ rejects, so what follows it does not matter).
struct Piece {
  std::string_view bytes;
  bool unclassifiable = false;
  char32_t codePoint = 0;
};

Piece PieceAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  const auto codePoint = DecodeUtf8(text, end);
  if (!codePoint) return {text.substr(pos, 1)};
  return {text.substr(pos, end - pos), TomlCannotClassify(*codePoint), *codePoint};
}

void AppendEscape(std::string& out, char32_t codePoint) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(codePoint));
  out += escape;
}

// Walks the text as toml++ reads it, knowing whether it is in a comment, a string or neither.
class TomlEscaper {
 public:
  explicit TomlEscaper(std::string_view text) : text_(text) { out_.reserve(text.size() + 16); }

  EscapedToml Run() {
    while (pos_ < text_.size()) Bare();
    return {std::move(out_), std::move(replaced_)};
  }

 private:
  bool At(std::string_view delimiter) const { return text_.substr(pos_).starts_with(delimiter); }

  Piece Next() {
    Piece piece = PieceAt(text_, pos_);
    pos_ += piece.bytes.size();
    return piece;
  }

  void Bare() {
    if (At("#")) return Comment();
    if (At("\"\"\"")) return BasicString(3);
    if (At("\"")) return BasicString(1);
    if (At("'''")) return LiteralString(3);
    if (At("'")) return LiteralString(1);
    CopyOrReplace(Next());
  }

  // A code point that cannot stand where it is: toml++ is to report it as a mistake.
  void CopyOrReplace(const Piece& piece) {
    if (!piece.unclassifiable) {
      out_ += piece.bytes;
      return;
    }
    replaced_.push_back({LineAt(pos_ - piece.bytes.size()), piece.codePoint});
    out_ += kTomlReplacementCharacter;
  }

  // The line (from 1) of a position at or after the last one asked about.
  std::size_t LineAt(std::size_t pos) {
    for (; lineCountedTo_ < pos; ++lineCountedTo_) {
      if (text_[lineCountedTo_] == '\n') ++line_;
    }
    return line_;
  }

  void Comment() {
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      const Piece piece = Next();
      out_ += piece.unclassifiable ? std::string_view("?") : piece.bytes;
    }
  }

  // The quotes at `at`, up to five: a closing delimiter and the up to two quotes before it that
  // belong to the string (`"""a"""""` holds a"").
  std::size_t QuoteRun(char quote, std::size_t at) const {
    std::size_t run = 0;
    while (at + run < text_.size() && text_[at + run] == quote && run < 5) ++run;
    return run;
  }

  void BasicString(std::size_t delimiter) {
    out_ += text_.substr(pos_, delimiter);
    pos_ += delimiter;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n' && delimiter == 1) return;  // not closed: toml++ stops here
      const std::size_t quotes = c != '"' ? 0 : delimiter == 1 ? 1 : QuoteRun('"', pos_);
      if (quotes >= delimiter) {
        out_ += text_.substr(pos_, quotes);
        pos_ += quotes;
        return;
      }
      const Piece piece = Next();
      if (c == '\\') {
        out_ += piece.bytes;
        if (pos_ < text_.size()) Escaped();
      } else if (piece.unclassifiable) {
        AppendEscape(out_, piece.codePoint);
      } else {
        out_ += piece.bytes;
      }
    }
  }

  // The character after a backslash, which toml++ tests for whitespace (a line-ending backslash).
  void Escaped() { CopyOrReplace(Next()); }

  // The literal string that opens at `pos_`: where it ends, its closing delimiter included, and
  // how long that delimiter is (0 when the string is not closed).
  struct LiteralSpan {
    std::size_t end;
    std::size_t closing;
  };

  LiteralSpan FindLiteral(std::size_t delimiter) const {
    for (std::size_t at = pos_ + delimiter; at < text_.size(); ++at) {
      if (delimiter == 1 && text_[at] == '\n') return {at, 0};
      if (delimiter == 1 && text_[at] == '\'') return {at + 1, 1};
      if (delimiter == 3 && QuoteRun('\'', at) >= 3) return {at + QuoteRun('\'', at), 3};
    }
    return {text_.size(), 0};
  }

  void LiteralString(std::size_t delimiter) {
    const LiteralSpan span = FindLiteral(delimiter);
    const std::string_view literal = text_.substr(pos_, span.end - pos_);
    pos_ = span.end;
    if (!HasUnclassifiable(literal)) {
      out_ += literal;
      return;
    }
    // The same text as a basic string, where the code point can be an escape.
    const std::string_view quotes = delimiter == 1 ? "\"" : "\"\"\"";
    out_ += quotes;
    for (std::size_t at = delimiter; at < literal.size() - span.closing;) {
      const Piece piece = PieceAt(literal, at);
      at += piece.bytes.size();
      if (piece.bytes == "\\" || piece.bytes == "\"") {
        out_ += '\\';
        out_ += piece.bytes;
      } else if (piece.unclassifiable) {
        AppendEscape(out_, piece.codePoint);
      } else {
        out_ += piece.bytes;
      }
    }
    if (span.closing > 0) out_ += quotes;
  }

  static bool HasUnclassifiable(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const Piece piece = PieceAt(text, at);
      if (piece.unclassifiable) return true;
      at += piece.bytes.size();
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<EscapedToml::Replaced> replaced_;
  std::size_t lineCountedTo_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

EscapedToml EscapeUnclassifiableCodepoints(std::string_view toml) {
  return TomlEscaper(toml).Run();
}

std::string EscapedToml::AsWritten(std::string message, std::size_t line) const {
  const std::size_t at = message.find(kTomlReplacementCharacter);
  if (at == std::string::npos) return message;
  for (const Replaced& each : replaced) {
    if (each.line != line) continue;
    std::string original;
    AppendUtf8(original, each.codePoint);
    message.replace(at, kTomlReplacementCharacter.size(), original);
    break;
  }
  return message;
}

}  // namespace nimb
