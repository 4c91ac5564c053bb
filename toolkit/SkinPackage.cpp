// Reads the skin package with libzip straight from the bytes of the Qt resource.
#include "toolkit/SkinPackage.h"

#include <QFile>
#include <zip.h>

#include <cstdio>

namespace lumidex::toolkit {

SkinPackage::SkinPackage(QByteArray archive)
    : m_archive(std::move(archive))
{
    if (m_archive.isEmpty()) {
        // libzip would take no bytes for a new, empty archive.
        std::fprintf(stderr, "skin: the skin package is not a readable zip archive (it is empty)\n");
        return;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_archive.constData(),
                                                    static_cast<zip_uint64_t>(m_archive.size()), 0, &error);
    if (source != nullptr) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (m_zip == nullptr) {
            zip_source_free(source);
        }
    }
    if (m_zip == nullptr) {
        std::fprintf(stderr, "skin: the skin package is not a readable zip archive (%s)\n",
                     zip_error_strerror(&error));
        zip_error_fini(&error);
        return;
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
        if (name != nullptr) {
            m_entries.emplace(lookupKey(QString::fromUtf8(name)), index);
        }
    }
}

SkinPackage::~SkinPackage()
{
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
}

QString SkinPackage::lookupKey(const QString& path)
{
    QString key = path;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString result;
    result.reserve(key.size());
    for (const QString& step : key.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String(".")) {
            continue;
        }
        if (!result.isEmpty()) {
            result += QLatin1Char('/');
        }
        result += step;
    }
    return result.toLower();
}

bool SkinPackage::contains(const QString& path) const
{
    return m_entries.count(lookupKey(path)) != 0;
}

std::optional<QByteArray> SkinPackage::read(const QString& path) const
{
    const auto found = m_entries.find(lookupKey(path));
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    const std::lock_guard lock(m_mutex);
    const auto index = static_cast<zip_uint64_t>(found->second);
    zip_stat_t stat;
    if (zip_stat_index(m_zip, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        stat.size > static_cast<zip_uint64_t>(maxEntrySize)) {
        std::fprintf(stderr, "skin: entry '%s' of the skin package is unreadable or too large\n",
                     qUtf8Printable(path));
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(m_zip, index, 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        std::fprintf(stderr, "skin: entry '%s' of the skin package is damaged\n", qUtf8Printable(path));
        return std::nullopt;
    }
    return bytes;
}

const SkinPackage& SkinPackage::embedded()
{
    static const SkinPackage package([] {
        QFile resource(QStringLiteral(":/ZIPRES/101"));
        if (!resource.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "skin: the program carries no skin package (resource ZIPRES 101)\n");
            return QByteArray();
        }
        return resource.readAll();
    }());
    return package;
}

} // namespace lumidex::toolkit
