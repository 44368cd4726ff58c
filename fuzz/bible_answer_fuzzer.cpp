// What the Bible helper tolvenar-sword answers to `tolvenar-data read --bible`, and a module's
// raw verse as the helper makes it plain. Parts: the answer, then a raw verse entry. The answer
// is read into modules and parts or refused with a fault (and then nothing of it is kept); what
// is read writes out and reads back the same; the passage laid out from it holds no control
// byte but line breaks, is UTF-8 in a UTF-8 locale and ASCII elsewhere. The raw verse loses its
// notes for good (a second pass changes nothing), and its blanks come out single, none at
// either end.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tolvenar_data/module_text.h"
#include "tolvenar_sword/plain_text.h"

namespace {

using datatool::HelperAnswer;

std::string writtenOut(const HelperAnswer& answer) {
  std::string text;
  for (const datatool::ModuleFacts& m : answer.modules) {
    text += "module\t" + m.name + "\t" + m.kind + "\t" + (m.locked ? "locked" : "ok") + "\t" +
            m.language + "\t" + m.versification + "\t" + m.description + "\n";
  }
  for (std::size_t i = 0; i < answer.parts.size(); ++i) {
    const datatool::ModulePart& part = answer.parts[i];
    text += std::string(part.absent ? "absent\t" : "part\t") + std::to_string(i + 1) + "\n";
    for (const datatool::ModuleVerse& v : part.verses) {
      text += "verse\t" + v.osisBook + "\t" + v.bookName + "\t" + std::to_string(v.chapter) + "\t" +
              std::to_string(v.verse) + "\t" + v.text + "\n";
    }
  }
  if (!answer.error.empty()) {
    text += "error\t" + answer.error + "\t" + answer.errorDetail + "\n";
  }
  return text + "end\n";
}

// No control byte but the line break; in ASCII only printable ASCII; in UTF-8 no C1 control.
void expectSafe(const std::string& text, bool utf8) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    FUZZ_EXPECT(c == '\n' || (c >= 0x20 && c != 0x7F), "a control byte reaches the terminal");
    FUZZ_EXPECT(utf8 || c < 0x80, "a byte beyond ASCII outside a UTF-8 locale");
    FUZZ_EXPECT(
        !(c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0),
        "a C1 control reaches the terminal");
  }
  for (std::size_t at = 0; utf8 && at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    FUZZ_EXPECT(
        datatool::readerText(line, true) == line,
        "a laid-out line is not UTF-8 that readerText keeps as it is: " + fuzz::printable(line));
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitParts(data, size, 2);
  const std::string answerText = parts[0].value_or("");
  const HelperAnswer answer = datatool::parseHelperAnswer(answerText);
  if (!answer.fault.empty()) {
    FUZZ_EXPECT(answer.modules.empty() && answer.parts.empty() && answer.error.empty(),
                "a faulty answer keeps something: " + answer.fault);
  } else {
    const std::string written = writtenOut(answer);
    const HelperAnswer again = datatool::parseHelperAnswer(written);
    FUZZ_EXPECT(again.fault.empty() && writtenOut(again) == written,
                "an answer read and written out reads otherwise: " + again.fault);
    for (const bool utf8 : {false, true}) {
      expectSafe(datatool::layOutPassage(datatool::printedVerses(answer.parts), 40, utf8), utf8);
    }
  }
  if (parts[1]) {
    const std::string plain = swordhelper::withoutNotes(*parts[1]);
    FUZZ_EXPECT(swordhelper::withoutNotes(plain) == plain, "a note is left after its removal");
    const std::string single = swordhelper::singleBlanks(plain);
    FUZZ_EXPECT(single.find("  ") == std::string::npos && !single.starts_with(' ') &&
                    !single.ends_with(' ') && swordhelper::singleBlanks(single) == single,
                "blanks not single: " + fuzz::printable(single));
  }
  return 0;
}
