// The program each layer's library is linked into whole, with the layers
// below it and nothing else: it links only when no object of the layer calls
// a layer above.
int main() {
  return 0;
}
