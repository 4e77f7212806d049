// An empty function that gives this source file one external symbol.
void kv_art_placeholder() {}
