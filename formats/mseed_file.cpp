// miniSEED reader (read_mseed) and writer (mseed_file).
#include "formats/mseed_file.h"

#include <libmseed.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "formats/readers.h"

namespace velmo {

namespace {

// Receives libmseed's log and error messages and drops them.
void quiet(char*) {}

// libmseed reports through its log; the readers report through FormatError.
void silence_libmseed() {
  // A static local is initialised once, even with several threads, so repeated calls from the
  // reader, the detector and the writer set the log handlers a single time.
  static const bool done = [] {
    ms_loginit(quiet, nullptr, quiet, nullptr);
    return true;
  }();
  (void)done;
}

// Collects the samples of one network, station, location and channel across records. start_us
// stays at the first record's time, next_us is where the following record has to begin, and rate
// and integer come from the first record.
struct Channel {
  std::string network, station, location, channel;
  double rate = 0.0;
  std::int64_t start_us = 0, next_us = 0;
  bool integer = false;
  std::vector<double> samples;
  std::string id() const { return network + "." + station + "." + location + "." + channel; }
};

// byte is the offset of the record being read, not of the faulty field inside it.
[[noreturn]] void fail(const std::string& file, std::int64_t byte, const std::string& what) {
  throw FormatError(file + ":byte " + std::to_string(byte) + ": " + what);
}

// Codes as the header holds them, any byte that is not printable ASCII as '?'.
std::string printable(const char* code) {
  std::string s(code);
  // Works whether char is signed or not: bytes from 0x80 up are negative and fail the first test,
  // or are large and fail the second.
  for (char& c : s)
    if (c < 0x20 || c > 0x7e) c = '?';
  return s;
}

// The samples a record claims must fit in its data section.
void check_sample_count(const std::string& file, std::int64_t offset, const MSRecord& msr) {
  const std::int64_t start = msr.fsdh->data_offset;
  // A record without samples passes here whatever its encoding or data offset.
  if (msr.samplecnt == 0) return;
  // The fixed header takes 48 bytes, so data cannot start before that.
  if (start < 48 || start >= msr.reclen)
    fail(file, offset, "expected a data offset within the record, found " + std::to_string(start));
  const std::int64_t bytes = msr.reclen - start;
  std::int64_t most = 0;
  // Upper bounds by encoding. For a 4096-byte record with data from byte 64, 4032 bytes remain:
  // 1008 INT32 samples, or 63 Steim frames with at most 3780 samples in Steim-1 and 6615 in
  // Steim-2. The division by 64 comes first so that a partial frame counts for nothing.
  switch (msr.encoding) {
    case DE_INT16:
      most = bytes / 2;
      break;
    case DE_INT32:
    case DE_FLOAT32:
      most = bytes / 4;
      break;
    case DE_FLOAT64:
      most = bytes / 8;
      break;
    case DE_STEIM1:
      most = bytes / 64 * 15 * 4;
      break;  // 15 data words a frame, 4 samples a word
    case DE_STEIM2:
      most = bytes / 64 * 15 * 7;
      break;  // up to 7 samples a word
    default:
      fail(file, offset,
           "expected the encoding INT16, INT32, FLOAT32, FLOAT64, Steim-1 or Steim-2, found " +
               std::to_string(msr.encoding));
  }
  if (msr.samplecnt < 0 || msr.samplecnt > most)
    fail(file, offset,
         "expected at most " + std::to_string(most) + " samples in the record, header says " +
             std::to_string(msr.samplecnt));
}

using RecordPtr = std::unique_ptr<MSRecord, void (*)(MSRecord*)>;

// msr_free wants the address of the pointer, while unique_ptr passes the pointer itself.
void free_record(MSRecord* msr) {
  msr_free(&msr);
}

// The record at OFFSET with its samples decoded. The header first: libmseed decodes as
// many samples as the header claims, so the claim is checked against the record's
// length before the data are read.
RecordPtr parse_record(const std::string& file, std::string& buf, std::int64_t offset) {
  MSRecord* msr = nullptr;
  const auto size = static_cast<std::int64_t>(buf.size());
  // msr_parse takes the length as an int, so what is left of a large file is capped at 1 GiB
  // before the conversion.
  const int available = static_cast<int>(std::min<std::int64_t>(size - offset, 1 << 30));
  int rc = msr_parse(buf.data() + offset, available, &msr, 0, 0, 0);
  // Owned from here on, so that the failures below, which throw, still free the record. A positive
  // rc means that more bytes are needed, a negative one that parsing failed.
  RecordPtr record(msr, free_record);
  if (rc > 0) fail(file, offset, "expected a complete record, file ends (truncated)");
  if (rc != MS_NOERROR || !msr)
    fail(file, offset, std::string("expected a miniSEED record (") + ms_errorstr(rc) + ")");
  if (msr->reclen <= 0 || !msr->fsdh) fail(file, offset, "expected a record length");
  check_sample_count(file, offset, *msr);
  // The second msr_parse gets the same pointer and may free or replace the record itself.
  // Ownership is given up before the call and taken back from whatever pointer it leaves, which
  // avoids freeing twice.
  record.release();
  rc = msr_parse(buf.data() + offset, available, &msr, 0, 1, 0);
  record.reset(msr);
  if (rc != MS_NOERROR || !msr)
    fail(file, offset, std::string("expected decodable samples (") + ms_errorstr(rc) + ")");
  // Text records decode to another sample type and are refused here.
  if (msr->sampletype != 'i' && msr->sampletype != 'f' && msr->sampletype != 'd' &&
      msr->numsamples > 0)
    fail(file, offset, "expected numeric samples (INT32, FLOAT32, FLOAT64, Steim)");
  if (msr->numsamples != msr->samplecnt)
    fail(file, offset,
         "expected " + std::to_string(msr->samplecnt) + " samples, decoded " +
             std::to_string(msr->numsamples));
  return record;
}

// The channel the record belongs to, added to CHANNELS at its first record.
Channel& channel_of(std::vector<Channel>& channels, const MSRecord& msr, double rate) {
  Channel here;
  here.network = printable(msr.network);
  here.station = printable(msr.station);
  here.location = printable(msr.location);
  here.channel = printable(msr.channel);
  for (Channel& k : channels)
    if (k.id() == here.id()) return k;
  // The returned reference points into the vector and is valid until the next channel is added;
  // read_mseed uses it at once for append_samples.
  channels.push_back(here);
  Channel& c = channels.back();
  c.rate = rate;
  // With next_us equal to the start, the first record passes the gap test in append_samples with a
  // gap of 0.
  c.start_us = c.next_us = msr.starttime;
  c.integer = msr.sampletype == 'i';
  return c;
}

// Appends the record's samples to its channel, which they must continue: the same rate,
// no gap and no overlap.
void append_samples(const std::string& file, std::int64_t offset, const MSRecord& msr, double rate,
                    Channel& c) {
  // Small differences in rate are accepted within libmseed's tolerance, but the channel keeps the
  // rate of its first record.
  if (!MS_ISRATETOLERABLE(rate, c.rate))
    fail(file, offset,
         c.id() + ": expected the sample rate " + std::to_string(c.rate) + ", found " +
             std::to_string(rate));
  // The gap may be up to half a sample either way, 5000 microseconds at 100 Hz. A larger positive
  // value is a gap and a larger negative one an overlap.
  const double gap = static_cast<double>(msr.starttime - c.next_us);
  if (std::fabs(gap) > 0.5e6 / c.rate)
    fail(file, offset,
         c.id() + ": expected the next sample at " + std::to_string(c.next_us) +
             " us, record starts " + std::to_string(gap / 1e6) + " s off (a gap or overlap)");
  for (std::int64_t k = 0; k < msr.numsamples; ++k) {
    double v = 0.0;
    switch (msr.sampletype) {
      case 'i':
        v = static_cast<const std::int32_t*>(msr.datasamples)[k];
        break;
      case 'f':
        v = static_cast<const float*>(msr.datasamples)[k];
        break;
      default:
        v = static_cast<const double*>(msr.datasamples)[k];
        break;
    }
    if (!std::isfinite(v)) fail(file, offset, c.id() + ": expected finite samples");
    c.samples.push_back(v);
  }
  // Computed from the start and the total count, so rounding does not build up. At 3 Hz three
  // samples end at exactly 1000000 microseconds, while adding a rounded 333333 three times would
  // give 999999.
  c.next_us = c.start_us + std::llround(static_cast<double>(c.samples.size()) * 1e6 / c.rate);
}

// The one channel of the file, or the one --channel names (its code or its identifier).
const Channel& pick_channel(const std::string& file, const std::vector<Channel>& channels,
                            const std::string& channel) {
  // Needs at least one channel, which read_mseed ensures before the call. Without a name, a choice
  // among several is refused and the message lists them.
  if (channel.empty()) {
    if (channels.size() > 1) {
      std::string names;
      for (const Channel& k : channels) names += (names.empty() ? "" : ", ") + k.id();
      throw FormatError(file + ": holds several channels (" + names + "); pick one with --channel");
    }
    return channels[0];
  }
  // The loop runs on after a match to find ambiguity: one channel code can occur at two stations,
  // and then the full identifier is needed.
  const Channel* pick = nullptr;
  for (const Channel& k : channels)
    if (k.channel == channel || k.id() == channel) {
      if (pick) throw FormatError(file + ": several channels match \"" + channel + "\"");
      pick = &k;
    }
  if (!pick) throw FormatError(file + ": no channel \"" + channel + "\"");
  return *pick;
}

}  // namespace

// Tests the beginning of the content, at most 1 MiB, for a record header. ms_detect returns a
// negative value when there is none and 0 when the header is found but not its length, so 0 counts
// as a match.
bool looks_like_mseed(std::string_view content) {
  silence_libmseed();
  if (content.size() < 48) return false;
  return ms_detect(content.data(),
                   static_cast<int>(std::min<std::size_t>(content.size(), 1 << 20))) >= 0;
}

RawRecord read_mseed(const std::string& file, std::string_view content,
                     const std::string& channel) {
  silence_libmseed();
  // A private copy, because msr_parse takes a pointer to non-const bytes.
  std::string buf(content);
  std::vector<Channel> channels;
  std::int64_t offset = 0;
  const auto size = static_cast<std::int64_t>(buf.size());
  if (size == 0) fail(file, 0, "expected a miniSEED record, file is empty");
  while (offset < size) {
    const RecordPtr msr = parse_record(file, buf, offset);
    const double rate = msr_samprate(msr.get());
    // Records without samples are passed over, so they need no valid rate and add no channel.
    if (msr->numsamples > 0) {
      if (!(rate > 0.0 && std::isfinite(rate)))
        fail(file, offset, "expected a positive sample rate");
      append_samples(file, offset, *msr, rate, channel_of(channels, *msr, rate));
    }
    // parse_record has refused lengths of 0 or less, so the loop moves forward and comes to an
    // end.
    offset += msr->reclen;
  }
  if (channels.empty()) fail(file, 0, "expected a record with samples");
  const Channel& pick = pick_channel(file, channels, channel);
  RawRecord r;
  r.format = "mseed";
  r.network = pick.network;
  r.station = pick.station;
  r.location = pick.location;
  r.channel = pick.channel;
  r.dt = 1.0 / pick.rate;
  r.start_us = pick.start_us;
  r.samples = pick.samples;
  // Whole numbers are taken as counts, which need an inventory later. For real samples the unit
  // stays empty, and import_record then asks for --units.
  r.unit = pick.integer ? "counts" : "";
  return r;
}

// Fills a libmseed trace with the codes, times and samples and packs it into records of 4096
// bytes, gathered in a string.
std::string mseed_file(const MseedWrite& h, const std::vector<double>& samples) {
  silence_libmseed();
  MSTrace* mst = mst_init(nullptr);
  // Frees the trace on every way out, including the exceptions below, and with it the sample
  // buffer attached to it.
  std::unique_ptr<MSTrace*, void (*)(MSTrace**)> guard(&mst, mst_free);
  // strncpy does not end a string that fills its limit, so the terminator is set by hand. Codes
  // longer than 10 characters are cut.
  auto copy = [](char* dst, const std::string& src) {
    std::strncpy(dst, src.c_str(), 10);
    dst[10] = '\0';
  };
  copy(mst->network, h.network);
  copy(mst->station, h.station);
  copy(mst->location, h.location);
  copy(mst->channel, h.channel);
  mst->dataquality = 'D';
  mst->starttime = h.start_us;
  mst->samprate = h.rate;
  mst->numsamples = mst->samplecnt = static_cast<std::int64_t>(samples.size());
  mst->sampletype = h.int32 ? 'i' : 'd';
  // Comes from malloc because libmseed releases it with free. At least one element is requested,
  // as malloc(0) may return null and look like a failure. The size is that of doubles, which is
  // also enough for the int32 case.
  mst->datasamples = std::malloc(std::max<std::size_t>(1, samples.size()) * sizeof(double));
  if (!mst->datasamples) throw std::bad_alloc();
  // Rounds to the nearest integer, halves away from zero: 2.5 is stored as 3.
  if (h.int32) {
    auto* v = static_cast<std::int32_t*>(mst->datasamples);
    for (std::size_t k = 0; k < samples.size(); ++k)
      v[k] = static_cast<std::int32_t>(std::lround(samples[k]));
  } else if (!samples.empty()) {
    std::memcpy(mst->datasamples, samples.data(), samples.size() * sizeof(double));
  }
  std::string out;
  std::int64_t packed = 0;
  // The callback appends one finished record at a time to out. The arguments ask for big-endian
  // data and a flush, without which samples that do not fill a last record would stay unpacked.
  const int records = mst_pack(
      mst,
      [](char* record, int len, void* data) {
        static_cast<std::string*>(data)->append(record, static_cast<std::size_t>(len));
      },
      &out, 4096, h.int32 ? DE_INT32 : DE_FLOAT64, 1, &packed, 1, 0, nullptr);
  // A non-negative record count is not enough; the number of packed samples must also match, or
  // the output would be short.
  if (records < 0 || packed != static_cast<std::int64_t>(samples.size()))
    throw std::runtime_error("miniSEED: packing failed");
  return out;
}

std::string export_mseed_file(const SeedId& id, std::int64_t start_us, double rate,
                              const std::vector<double>& samples) {
  // Checked before packing, since mseed_file shortens long codes without an error.
  check_seed_id(id);
  return mseed_file({id.network, id.station, id.location, id.channel, start_us, rate}, samples);
}

}  // namespace velmo
