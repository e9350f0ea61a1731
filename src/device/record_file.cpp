/*
 * Converts recorder samples to and from the fixed byte layout of .rec files, writes them to a .rec
 * or CSV file, and reads them back in windows. Each writer opens its file unbuffered and sends
 * every header or record through flush and fdatasync before returning. The first failure is kept
 * in failed_ and returned by every later append until create runs again. The reader opens a file
 * or an in-memory buffer, decodes the header once, derives the record count from the size, and
 * then seeks to any record on demand. CSV export streams the reader window by window into a
 * QSaveFile that is committed only after every row was written.
 */
#include "device/record_file.h"

#include "core/chart_scale.h"
#include "core/texts.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <unistd.h>

namespace zu {

std::array<std::uint8_t, RecFileHeaderSize> EncodeRecFileHeader(const RecFileHeader& h) {
    std::array<std::uint8_t, RecFileHeaderSize> b{};
    std::copy(h.address.begin(), h.address.end(), b.begin());
    b[10] = h.sampleTime;
    b[11] = h.reserved;
    return b;
}

RecFileHeader DecodeRecFileHeader(std::span<const std::uint8_t, RecFileHeaderSize> b) {
    RecFileHeader h;
    std::copy(b.begin(), b.begin() + RecordFileSlots, h.address.begin());
    h.sampleTime = b[10];
    h.reserved = b[11];
    return h;
}

std::array<std::uint8_t, RecordSampleSize> EncodeRecordSample(const RecordSample& s) {
    std::array<std::uint8_t, RecordSampleSize> b{};
    for (int i = 0; i < RecordFileSlots; ++i) {
        // Big-endian, slot i in bytes 2i and 2i+1: 0x80A5 gives 0x80 then 0xA5, and ten slots fill
        // bytes 0..19.
        b[2 * i] = std::uint8_t(s.value[i] >> 8);
        b[2 * i + 1] = std::uint8_t(s.value[i]);
    }
    b[20] = s.hour;
    b[21] = s.minute;
    b[22] = s.second;
    b[23] = s.ms;
    // Byte 24 is the terminator; decoding does not look at it.
    b[24] = 'Z';
    return b;
}

RecordSample DecodeRecordSample(std::span<const std::uint8_t, RecordSampleSize> b) {
    RecordSample s;
    // Reassembles each word high byte first, the reverse of EncodeRecordSample.
    for (int i = 0; i < RecordFileSlots; ++i)
        s.value[i] = std::uint16_t(b[2 * i] << 8 | b[2 * i + 1]);
    s.hour = b[20];
    s.minute = b[21];
    s.second = b[22];
    s.ms = b[23];
    return s;
}

std::int64_t RecordCountForSize(std::int64_t size) {
    // A trailing partial record counts for nothing: 62 bytes gives (62-12)/25 = 2, and 11 bytes
    // gives 0.
    return size < RecFileHeaderSize ? 0 : (size - RecFileHeaderSize) / RecordSampleSize;
}

std::string SampleTimeText(std::uint8_t sampleTime) {
    return sampleTime == 0 ? std::string("0.5") : std::to_string(sampleTime);
}

std::string RecFileProblem::line() const {
    std::string s = caption + ": " + text;
    // With an empty detail the parentheses are left out, giving just "caption: text".
    if (!detail.empty())
        s += " (" + detail + ")";
    return s;
}

namespace {

std::string Why(const QFileDevice& f) {
    // Adds a hint for the two errors a user can act on; any other error is passed on as the
    // system's own text.
    switch (f.error()) {
    case QFileDevice::ResourceError:
        return "the disc is full or out of resources: " + f.errorString().toStdString();
    case QFileDevice::PermissionsError:
        return "no permission to write there: " + f.errorString().toStdString();
    default:
        return f.errorString().toStdString();
    }
}

RecFileProblem FileError(const QString& name, const std::string& why) {
    // The caption is never empty, so the result always counts as a failure.
    return {text::CaptionFileError, text::FileCannotOpen, name.toStdString() + ": " + why};
}

} // namespace

// ---- writer

RecordFileWriter::RecordFileWriter() = default;
RecordFileWriter::~RecordFileWriter() {
    close();
}

bool RecordFileWriter::isOpen() const {
    return file_ && file_->isOpen();
}

namespace {

// Opens `file` anew for appends that reach the disc one by one.
RecFileProblem CreateDurable(QFile& file, const QString& path, const char* noun) {
    // Truncate replaces an existing file, and Unbuffered keeps QFile from holding bytes back.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return {};
    return {std::string("Cannot create the ") + noun,
            path.toStdString() + ": " + Why(file) +
                "; choose a folder you may write to, with free space",
            {}};
}

// Writes and pushes the bytes to the disc, so they outlive a crash or a power
// cut; on failure the file is closed and the problem says how far it got.
RecFileProblem PutDurable(QFile& file, const QString& path, const char* noun, const char* data,
                          qint64 size, const char* what, std::int64_t written) {
    // A short write counts as a failure as well.
    const qint64 n = file.write(data, size);
    if (n == size && file.flush() && ::fdatasync(file.handle()) == 0)
        return {};
    RecFileProblem p{std::string("Cannot write the ") + noun,
                     path.toStdString() + ": writing " + what + " failed after " +
                         std::to_string(written) + " records, " + Why(file) +
                         "; free some disc space or record to another disc",
                     {}};
    // After the close, isOpen turns false, but append still reports failed_ first.
    file.close();
    return p;
}

constexpr char RecNoun[] = "record file";
constexpr char CsvNoun[] = "CSV file";

} // namespace

RecFileProblem RecordFileWriter::create(const QString& path, const RecFileHeader& header) {
    // failed_ is overwritten just below, so an earlier failure does not carry into the new file.
    close();
    path_ = path;
    written_ = 0;
    file_ = std::make_unique<QFile>(path);
    // The assignment is tested through the explicit bool, leaving failed_ either empty or holding
    // the problem.
    if ((failed_ = CreateDurable(*file_, path, RecNoun))) {
        file_.reset();
        return failed_;
    }
    const auto bytes = EncodeRecFileHeader(header);
    // A failed header write also lands in failed_ and closes the file, through put.
    return put(bytes.data(), RecFileHeaderSize, "its header");
}

RecFileProblem RecordFileWriter::append(const RecordSample& sample) {
    // failed_ is checked before isOpen, so after a failure the original reason is repeated rather
    // than "no record file is open".
    if (failed_)
        return failed_;
    if (!isOpen())
        return {"Cannot write the record file", "no record file is open", {}};
    const auto bytes = EncodeRecordSample(sample);
    RecFileProblem p = put(bytes.data(), RecordSampleSize, "a record");
    // written_ counts only records that reached the disc; a later failure message quotes it.
    if (!p)
        ++written_;
    return p;
}

RecFileProblem RecordFileWriter::put(const std::uint8_t* data, int size, const char* what) {
    failed_ = PutDurable(*file_, path_, RecNoun, reinterpret_cast<const char*>(data), size, what,
                         written_);
    return failed_;
}

void RecordFileWriter::close() {
    if (file_)
        file_->close();
    file_.reset();
}

RecordCsvWriter::RecordCsvWriter() = default;
RecordCsvWriter::~RecordCsvWriter() {
    close();
}

RecFileProblem RecordCsvWriter::create(const QString& path, const RecFileHeader& header) {
    close();
    path_ = path;
    // The header is kept so that every row gets the same columns as the header row.
    header_ = header;
    written_ = 0;
    file_ = std::make_unique<QFile>(path);
    if ((failed_ = CreateDurable(*file_, path, CsvNoun))) {
        file_.reset();
        return failed_;
    }
    const std::string row = RecordCsvHeader(header) + "\n";
    failed_ = PutDurable(*file_, path_, CsvNoun, row.data(), qint64(row.size()), "its header row",
                         written_);
    return failed_;
}

RecFileProblem RecordCsvWriter::append(const RecordSample& sample) {
    if (failed_)
        return failed_;
    if (!file_ || !file_->isOpen())
        return {"Cannot write the CSV file", "no CSV file is open", {}};
    // Rows are numbered from 0 by written_, which rises only after a successful write.
    const std::string row = RecordCsvRow(header_, written_, sample) + "\n";
    failed_ = PutDurable(*file_, path_, CsvNoun, row.data(), qint64(row.size()), "a row", written_);
    if (!failed_)
        ++written_;
    return failed_;
}

void RecordCsvWriter::close() {
    if (file_)
        file_->close();
    file_.reset();
}

// ---- reader

RecordFileReader::RecordFileReader() = default;
RecordFileReader::~RecordFileReader() = default;

RecFileProblem RecordFileReader::open(const QString& path) {
    return start(std::make_unique<QFile>(path), path);
}

RecFileProblem RecordFileReader::openBytes(const QByteArray& bytes) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    return start(std::move(buffer), QStringLiteral("(memory)"));
}

RecFileProblem RecordFileReader::start(std::unique_ptr<QIODevice> device, const QString& name) {
    // The old device is dropped first; after any failure below, the reader has no device and read
    // returns empty windows.
    device_.reset();
    header_ = {};
    count_ = 0;
    name_ = name;
    if (!device->open(QIODevice::ReadOnly))
        return FileError(name, device->errorString().toStdString());
    // A sequential device has no size, so no record count could be derived from it.
    if (device->isSequential())
        return FileError(name, "not a file that can be sized");
    const qint64 size = device->size();
    if (size < RecFileHeaderSize)
        return FileError(name, "shorter than the 12-byte header");
    std::array<std::uint8_t, RecFileHeaderSize> b{};
    if (device->read(reinterpret_cast<char*>(b.data()), RecFileHeaderSize) != RecFileHeaderSize)
        return FileError(name, "the header cannot be read");
    header_ = DecodeRecFileHeader(b);
    // Bytes past the last whole record are ignored.
    count_ = RecordCountForSize(size);
    // The device is kept only once every check has passed.
    device_ = std::move(device);
    return {};
}

RecordWindow RecordFileReader::read(std::int64_t first, int max) {
    RecordWindow w;
    w.first = first;
    // An out-of-range or empty request returns an empty window with no problem.
    if (!device_ || first < 0 || first >= count_ || max <= 0)
        return w;
    // With count 10000, first 8192 and max 4096, n is 1808.
    const std::int64_t n = std::min<std::int64_t>(max, count_ - first);
    // The record's offset: first 2 gives 12 + 50 = 62.
    if (!device_->seek(RecFileHeaderSize + first * RecordSampleSize)) {
        w.problem = {text::CaptionFileError, text::FileCannotOpen,
                     name_.toStdString() + ": cannot seek to record " + std::to_string(first)};
        return w;
    }
    const QByteArray data = device_->read(n * RecordSampleSize);
    // Integer division drops a partly read record.
    const std::int64_t got = data.size() / RecordSampleSize;
    w.records.reserve(std::size_t(got));
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
    for (std::int64_t i = 0; i < got; ++i)
        w.records.push_back(DecodeRecordSample(std::span<const std::uint8_t, RecordSampleSize>(
            p + i * RecordSampleSize, RecordSampleSize)));
    // Fewer records than asked for: the read stopped early, and the problem names the record where
    // it ended.
    if (got < n)
        w.problem = {text::CaptionFileError, text::FileCannotRead,
                     name_.toStdString() + ": the file ends at record " +
                         std::to_string(first + got) + " of " + std::to_string(count_)};
    return w;
}

// ---- CSV

std::string RecordValueText(std::uint16_t raw) {
    // Other words are taken as signed 16-bit tenths, so 0xFF9C becomes -100.
    if (raw == RecordErrorValue)
        return "Err";
    return TenthsText(std::int16_t(raw));
}

std::string RecordCsvHeader(const RecFileHeader& header) {
    std::string s = "record,time (ms mod 256)";
    // Only slots with a nonzero address get a column, numbered from 1.
    for (int i = 0; i < RecordFileSlots; ++i)
        if (header.address[i])
            s += ",Device " + std::to_string(i + 1) + " (addr " +
                 std::to_string(header.address[i]) + ')';
    return s;
}

namespace {
void Two(std::string& s, int v) {
    // Pads to two digits; values of 100 or more pass through unchanged.
    if (v < 10)
        s += '0';
    s += std::to_string(v);
}
} // namespace

std::string RecordCsvRow(const RecFileHeader& header, std::int64_t number,
                         const RecordSample& sample) {
    std::string s = std::to_string(number) + ',';
    Two(s, sample.hour);
    s += ':';
    Two(s, sample.minute);
    s += ':';
    Two(s, sample.second);
    s += '.';
    // ms can reach 255, so three digits are needed: 7 gives "007", 45 gives "045" and 200 gives
    // "200".
    if (sample.ms < 100)
        s += '0';
    Two(s, sample.ms);
    // Uses the same address test as RecordCsvHeader, so the values line up with the columns.
    for (int i = 0; i < RecordFileSlots; ++i)
        if (header.address[i])
            s += ',' + RecordValueText(sample.value[i]);
    return s;
}

RecFileProblem WriteRecordCsv(RecordFileReader& reader, QTextStream& out) {
    out << RecordCsvHeader(reader.header()).c_str() << '\n';
    // first advances by the number of records each window returned.
    for (std::int64_t first = 0; first < reader.recordCount();) {
        const RecordWindow w = reader.read(first);
        for (std::size_t i = 0; i < w.records.size(); ++i)
            out << RecordCsvRow(reader.header(), first + std::int64_t(i), w.records[i]).c_str()
                << '\n';
        // A problem or an empty window ends the loop, which would otherwise never advance. The
        // rows written so far stay in the stream.
        if (w.problem || w.records.empty()) {
            out.flush();
            return w.problem;
        }
        first += std::int64_t(w.records.size());
    }
    out.flush();
    return {};
}

RecFileProblem ExportRecordCsv(const QString& recPath, const QString& csvPath) {
    RecordFileReader reader;
    // A reader problem is returned before any CSV file is touched.
    if (RecFileProblem p = reader.open(recPath))
        return p;
    // QSaveFile writes to a temporary file and replaces csvPath only on commit.
    QSaveFile file(csvPath);
    const auto cannotWrite = [&] {
        return RecFileProblem{"Cannot write the CSV file",
                              csvPath.toStdString() + ": " + Why(file) +
                                  "; choose a folder you may write to, with free space",
                              {}};
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return cannotWrite();
    QTextStream out(&file);
    if (RecFileProblem p = WriteRecordCsv(reader, out))
        return p; // the unfinished file is dropped
    // QTextStream buffers, so its status is checked after the final flush, and a failed commit is
    // reported the same way.
    if (out.status() != QTextStream::Ok || !file.commit())
        return cannotWrite();
    return {};
}

} // namespace zu
