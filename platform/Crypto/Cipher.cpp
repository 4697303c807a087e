/*
 * Encrypts and decrypts whole buffers with AES-128 in CBC mode and derives keys from passwords,
 * all through OpenSSL. Both directions share `run`, which checks the length, sets up a context,
 * feeds the input in one call and then finishes the padding. Failures leave as a `CipherError`,
 * whose reason separates bad input length and bad padding from the rest.
 */
#include "Crypto/Cipher.h"

#include <limits>
#include <memory>
#include <openssl/evp.h>

namespace korvane::Crypto {

namespace {

std::string reasonText(CipherError::Reason reason) {
    switch (reason) {
    case CipherError::Reason::blockLength:
        return "The encrypted data is not a whole number of blocks.";
    case CipherError::Reason::padding:
        return "The encrypted data does not decrypt with this key.";
    case CipherError::Reason::failed:
        break;
    }
    return "The cipher could not run.";
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

constexpr std::size_t blockSize = 16;

std::string run(bool encrypt, const AES128Key& key, const AESBlock& iv, std::string_view input) {
    // OpenSSL takes and reports lengths as int. The two blocks of headroom keep both the cast of
    // the input size and the sum `written + last` in range.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 2 * blockSize) {
        throw CipherError(CipherError::Reason::failed);
    }
    // Padded CBC output is always whole blocks, so 17 bytes are refused here. Empty input passes
    // this check and fails in the final step, as `padding`.
    if (!encrypt && input.size() % blockSize != 0) {
        throw CipherError(CipherError::Reason::blockLength);
    }
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                                      encrypt ? 1 : 0) != 1) {
        throw CipherError(CipherError::Reason::failed);
    }
    // Padding adds 1 to 16 bytes: 5 bytes encrypt to 16, and 16 bytes encrypt to 32. One extra
    // block therefore always suffices, and the resize below trims the rest.
    std::string output(input.size() + blockSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1) {
        throw CipherError(CipherError::Reason::failed);
    }
    int last = 0;
    if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1) {
        // When decrypting, the final step checks the padding of the last block, which is where a
        // wrong key or damaged data usually shows.
        throw CipherError(encrypt ? CipherError::Reason::failed : CipherError::Reason::padding);
    }
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

} // namespace

CipherError::CipherError(Reason reason)
    : Error(reasonText(reason))
    , reason_(reason) {}

std::string pbkdf2HMACSHA1(std::string_view password, std::string_view salt, unsigned iterations,
                           std::size_t length) {
    // The sizes and the iteration count are all cast to int below, so larger values are refused
    // first. An empty password or salt is accepted.
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (iterations == 0 || iterations > limit || length == 0 || length > limit || password.size() > limit ||
        salt.size() > limit) {
        throw CipherError(CipherError::Reason::failed);
    }
    std::string key(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha1(), static_cast<int>(length),
                          reinterpret_cast<unsigned char*>(key.data())) != 1) {
        throw CipherError(CipherError::Reason::failed);
    }
    return key;
}

std::string aes128CBCEncrypt(const AES128Key& key, const AESBlock& iv, std::string_view plain) {
    return run(true, key, iv, plain);
}

std::string aes128CBCDecrypt(const AES128Key& key, const AESBlock& iv, std::string_view cipher) {
    return run(false, key, iv, cipher);
}

} // namespace korvane::Crypto
