/*
 * Seals, names, parses and stores a fixed-size parameter image. The four bytes from 256 on hold
 * the family, a big-endian firmware word and a check byte. Parsing and loading accept only an
 * exact-size file whose check matches.
 */
#include "device/parameter_image.h"

#include "core/file_write.h"

#include <QFile>

namespace zu {

void ParameterImage::seal(std::uint8_t family, std::uint16_t firmware) {
    bytes[256] = family;
    bytes[257] = std::uint8_t(firmware >> 8);
    bytes[258] = std::uint8_t(firmware);
    // The check byte is set last, after the family and firmware are in place.
    bytes[259] = checkByte();
}

std::string ImageTitle(const ParameterImage& image) {
    std::string title = "ZUA V1.00";
    const std::uint8_t f = image.family();
    // A family byte that is no letter shows as '?'.
    title[2] = (f >= 'A' && f <= 'Z') || (f >= 'a' && f <= 'z') ? char(f) : '?';
    title[5] = char('0' + image.bytes[257]);
    // Firmware 0x0123 gives "V1.23": the high byte becomes one digit and the low byte's two
    // nibbles two more.
    title[7] = char('0' + (image.bytes[258] >> 4));
    title[8] = char('0' + (image.bytes[258] & 15));
    return title;
}

ParFileStatus ParseParFile(std::span<const std::uint8_t> file, ParameterImage* image) {
    // On a wrong length the image is left untouched.
    if (file.size() != std::size_t(ParameterImageSize))
        return ParFileStatus::WrongLength;
    std::copy(file.begin(), file.end(), image->bytes.begin());
    if (!image->checkMatches()) {
        // The bytes were already copied in, so a failed check clears the image rather than leave
        // it half-valid.
        image->clear();
        return ParFileStatus::WrongCheck;
    }
    return ParFileStatus::Ok;
}

ParFileStatus LoadParFile(const QString& path, ParameterImage* image) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.isSequential())
        return ParFileStatus::CannotOpen;
    // A size that is not exact is refused before reading.
    if (f.size() != ParameterImageSize)
        return ParFileStatus::WrongLength;
    // One byte more than a valid file, so a file that grew meanwhile shows.
    const QByteArray data = f.read(ParameterImageSize + 1);
    if (data.size() != ParameterImageSize)
        return data.size() > ParameterImageSize ? ParFileStatus::WrongLength
                                                : ParFileStatus::CannotRead;
    return ParseParFile(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())}, image);
}

bool SaveParFile(const QString& path, const ParameterImage& image) {
    return WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(image.bytes.data()), ParameterImageSize));
}

} // namespace zu
