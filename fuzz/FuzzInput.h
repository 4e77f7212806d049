#pragma once
// Splits one fuzz input into parts: each part is preceded by a length byte.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // The next part: at most `most` bytes, as many as its length byte says (or what is left).
    QByteArray Part(std::size_t most)
    {
        if (m_at >= m_size)
            return {};
        std::size_t n = m_data[m_at++];
        n = n % (most + 1);
        if (n > m_size - m_at)
            n = m_size - m_at;
        QByteArray part(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at += n;
        return part;
    }
    // Everything not taken yet, at most `most` bytes.
    QByteArray Rest(std::size_t most)
    {
        std::size_t n = m_size - m_at;
        if (n > most)
            n = most;
        QByteArray rest(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at = m_size;
        return rest;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
