/*
 * Turns waveform text into WaveRecord values, stopping with an InputError at the first thing that
 * does not fit. A path is read whole into memory, trailing blanks are cut, and RecordParser then
 * walks the lines with one cursor, `next_`, which the length checks, field reads and error
 * messages share. Each record is a header line, a title line, two integer-header lines, four
 * real-header lines and then samples five to a line. The header must come first because its sample
 * count fixes how many lines follow.
 */
#include "report/record_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "core/stop.h"
#include "records/fields.h"
#include "records/stream.h"
#include "records/title.h"
#include "records/waveform_layout.h"
#include "tool/input_file.h"
#include "tool/tool_error.h"

namespace velmo {

namespace {

// A field as a message shows it: control bytes escaped (\r, \x00; tool/tool_error.h).
std::string quote_text(std::string_view s) {
  return "'" + one_line(std::string(s)) + "'";
}

// Columns first..first+w−1 (1-based) of a line; columns past its end are blanks.
std::string columns(std::string_view line, std::size_t first, std::size_t w) {
  // Starting from blanks gives a result of exactly w characters: on a 40-character line, columns
  // 33-47 give 8 characters and 7 blanks. The test below keeps substr from throwing when the field
  // starts past the line's end.
  std::string field(w, ' ');
  if (first - 1 < line.size()) {
    const std::string_view part = line.substr(first - 1, w);
    field.replace(0, part.size(), part);
  }
  return field;
}

// Walks the records of one text, one line per read_fields call, so that every
// failure can name its line.
class RecordParser {
 public:
  // `lines_` holds views into `text`, not copies, so the caller's string must outlive the parser.
  // The views drop a final '\r', while the stream is given the text unchanged.
  RecordParser(const std::string& text, const std::string& name) : stream_(0, name) {
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      std::string_view line(text.data() + start,
                            (end == std::string::npos ? text.size() : end) - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    stream_.attach_text(text);
  }

  std::vector<WaveRecord> parse() {
    std::vector<WaveRecord> records;
    // Ends because parse_record either consumes at least its header line or throws.
    while (next_ < static_cast<long>(lines_.size()))
      records.push_back(parse_record(static_cast<int>(records.size()) + 1));
    return records;
  }

 private:
  Stream stream_;
  std::vector<std::string_view> lines_;
  long next_ = 0;  // lines consumed so far

  long total() const { return static_cast<long>(lines_.size()); }

  [[noreturn]] void fail(long line, const std::string& what) const { throw InputError(line, what); }

  void need(int record, long lines, const char* what) const {
    // Reported against the last line of the text, since the line that is wanted does not exist.
    if (next_ + lines > total())
      fail(total(), "file ends inside record " + std::to_string(record) + " (" + what +
                        " missing after this line)");
  }

  // Reads one line with `layout` into `items`; a failure names the line and,
  // where it can be found, the field that did not convert.
  void read_line(int record, const Layout& layout, std::initializer_list<ReadItem> items,
                 const char* what) {
    need(record, 1, what);
    // `line` is 1-based as messages need it, hence `lines_[line - 1]` below.
    const long line = next_ + 1;
    ReadOutcome outcome;
    try {
      outcome = read_fields(stream_, layout, items, kReturnBoth);
    } catch (const RunStop& stop) {
      fail(line, "record " + std::to_string(record) + ": " + stop.message);
    }
    // The cursor moves before the outcome is examined; after a successful read `next_` is
    // therefore the number of the line just read, which the sample check relies on.
    next_ = line;
    if (outcome == ReadOutcome::Success) return;
    if (outcome == ReadOutcome::EndOfFile)
      fail(line, "file ends inside record " + std::to_string(record) + " (" + what + ")");
    fail(line, "record " + std::to_string(record) + ": " + what + " does not convert" +
                   bad_field(lines_[line - 1], layout));
  }

  // Names the first fixed-column field of `text` that does not convert.
  static std::string bad_field(std::string_view text, const Layout& layout) {
    // `col` counts the columns already passed, from 0, while columns() and the message count from
    // 1: with `col` 32 and a width of 15 the message says 33-47.
    int col = 0;
    for (const FieldDesc& f : layout.fields()) {
      const std::string field =
          columns(text, static_cast<std::size_t>(col) + 1, static_cast<std::size_t>(f.w));
      bool ok = true;
      if (f.kind == 'I') {
        std::int32_t v;
        ok = parse_int_field(field, v);
      } else if (f.kind == 'F') {
        double v;
        ok = parse_real_field(field, f.d, v);
      }
      if (!ok) {
        std::string s = ": " + quote_text(field) + " in columns " + std::to_string(col + 1) + "-" +
                        std::to_string(col + f.w);
        if (field.find_first_not_of('*') == std::string::npos)
          s += " (a value too wide for its field, written as asterisks)";
        return s;
      }
      col += f.w;
    }
    // Every field converts when tried alone, so the message shows the start of the line instead.
    return ": " + quote_text(text.substr(0, 80));
  }

  WaveRecord parse_record(int number) {
    WaveRecord r;
    r.number = number;
    r.first_line = next_ + 1;

    std::int32_t ihd1 = 0;
    std::int32_t ndata = 0;
    read_line(number, waveform_header_read_layout(),
              {item(ihd1), item(r.ihd2), item(ndata), item(r.ihd4), item(r.dt)}, "header line");
    // Checked before the count is used as a size: a negative value cast to std::size_t would
    // become enormous.
    if (ndata < 1)
      fail(r.first_line, "record " + std::to_string(number) + ": NDATA is " +
                             std::to_string(ndata) + ", a record needs at least one sample");
    // Written as !(dt > 0) so that NaN fails too; isfinite then rejects infinity.
    if (!(r.dt > 0.0) || !std::isfinite(r.dt))
      fail(r.first_line,
           "record " + std::to_string(number) + ": sampling interval DTREC is not positive: " +
               quote_text(columns(lines_[r.first_line - 1], 33, 15)) + " in columns 33-47");
    // Rounds up to whole lines of five: 11 samples give (11 + 4) / 5 = 3 lines, 10 give 2.
    const long sample_lines = (static_cast<long>(ndata) + 4) / 5;
    // The 7 is one title line, two integer-header lines and four real-header lines; `next_` is
    // already past the header line. Testing here, before `wave` is sized, means a count the file
    // cannot hold is refused without allocating for it.
    if (next_ + 7 + sample_lines > total())
      fail(r.first_line, "record " + std::to_string(number) + " announces " +
                             std::to_string(ndata) + " samples (" + std::to_string(sample_lines) +
                             " lines) but the file ends at line " + std::to_string(total()));

    Title title;
    title.fill(' ');
    read_line(number, waveform_title_layout(), {text_items(title.data(), 20, 4)}, "title line");
    r.title.assign(title.begin(), title.end());
    // For an all-blank title find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    r.title.erase(r.title.find_last_not_of(' ') + 1);

    IntHeader ihead{};
    for (int i = 0; i < 20; i += 10)
      read_line(number, waveform_int_header_layout(),
                {item(std::span<std::int32_t>(ihead.data() + i, 10))}, "integer header");
    RealHeader rhead{};
    for (int i = 0; i < 20; i += 5)
      read_line(number, waveform_value_layout(), {item(std::span<double>(rhead.data() + i, 5))},
                "real header");

    r.wave.assign(static_cast<std::size_t>(ndata), 0.0);
    for (std::size_t i = 0; i < r.wave.size(); i += 5) {
      // The last line may be short: with 11 samples, n is 5, 5 and then 1, so nothing is read past
      // the end of `wave`.
      const std::size_t n = std::min<std::size_t>(5, r.wave.size() - i);
      read_line(number, waveform_value_layout(), {item(std::span<double>(r.wave.data() + i, n))},
                "sample");
      // A field can convert and still give infinity or NaN, so each value is tested as well. `j`
      // runs over the whole record, making the reported sample number 1-based within it.
      for (std::size_t j = i; j < i + n; ++j)
        if (!std::isfinite(r.wave[j]))
          fail(next_, "record " + std::to_string(number) + ": sample " + std::to_string(j + 1) +
                          " is not a finite number");
    }
    return r;
  }
};

}  // namespace

std::vector<WaveRecord> parse_waveform_records(const std::string& text, const std::string& name) {
  // Trailing lines of blanks are no record.
  std::string body = text;
  // Without this a trailing newline would leave an empty last line that parse() would take for
  // another record's header. Text of blanks alone becomes empty through the same npos wrap as the
  // title.
  body.erase(body.find_last_not_of(" \t\r\n") + 1);
  if (body.empty()) throw InputError(0, "holds no waveform record (empty file)");
  // `body` is a local that lives until parse() returns, which the parser's views need; the records
  // own their data.
  return RecordParser(body, name).parse();
}

std::vector<WaveRecord> read_waveform_file(const std::string& path) {
  const std::string why = input_file_problem(path);
  if (why == std::strerror(EISDIR)) throw InputError(0, "is a directory");
  if (!why.empty()) throw InputError(0, "cannot open: " + why);
  std::string text;
  try {
    // A run's records.dat has no bound of its own: it grows with the run's sites.
    text = read_input_file(path, SIZE_MAX, "a waveform-record file");
  } catch (const InputFileError& e) {
    throw InputError(0, e.unnamed());
  }
  return parse_waveform_records(text, path);
}

}  // namespace velmo
