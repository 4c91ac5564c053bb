// The skin package: one zip archive of layouts and images that the program carries as its
// resource "ZIPRES" 101 (here the Qt resource ":/ZIPRES/101"). Entries are found by their path
// inside the archive; "\" and "/" both separate folders and letter case does not matter, since
// layouts name their files in the style of the platform they were first written for.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <unordered_map>

struct zip;

namespace lumidex::toolkit {

class SkinPackage
{
public:
    // Opens an archive held in memory. Bytes that are not a zip archive give an empty package
    // (every lookup fails) and a line on stderr; nothing throws.
    explicit SkinPackage(QByteArray archive);
    ~SkinPackage();
    SkinPackage(const SkinPackage&) = delete;
    SkinPackage& operator=(const SkinPackage&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString& path) const;

    // The bytes of one entry, or nothing when the package has no such entry, the entry is larger
    // than maxEntrySize or it cannot be read whole. Safe to call from any thread.
    std::optional<QByteArray> read(const QString& path) const;

    // The lookup key of a path: "\" becomes "/", repeated and leading separators and "./" steps
    // go away, letters are lower-cased.
    static QString lookupKey(const QString& path);

    // The package compiled into the running program, opened on first use. A program without the
    // resource gets an empty package.
    static const SkinPackage& embedded();

    static constexpr qint64 maxEntrySize = 64 * 1024 * 1024;

private:
    QByteArray m_archive;
    zip* m_zip = nullptr;
    std::unordered_map<QString, qint64> m_entries; // lookup key -> index in the archive
    mutable std::mutex m_mutex;                    // a libzip archive is not safe for threads
};

} // namespace lumidex::toolkit
