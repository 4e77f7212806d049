// Laid after the pictures decoded when first shown, and aligned to 2 MiB: the pages that
// start-up reads next (the listed sizes, the stored pixels) then never share a large block of
// the page cache with those pictures, which the kernel would map in whole with them.
alignas(2 * 1024 * 1024) extern const unsigned char kvArtBoundary[1] __attribute__((used)) = {0};
