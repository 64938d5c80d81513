/* lmshaderasm: assembles Direct3D 9 shader assembly (vs_2_0 / ps_2_0) into bytecode with the
 * system's d3dcompiler, at build time. Runs under Wine on the build machine.
 *   lmshaderasm SOURCE OUTPUT [SOURCE OUTPUT ...]
 * Prints one line and exits 1 on the first failure. */
#define COBJMACROS
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <d3dcompiler.h>

/* The D3DAssemble signature, called through a pointer taken at run time from whichever d3dcompiler
   library loads. */
typedef HRESULT(WINAPI* AssembleFn)(const void* data, SIZE_T size, const char* name,
                                    const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                    UINT flags, ID3DBlob** shader, ID3DBlob** errors);

/* Returns the whole file with a NUL appended and its length in *size, or NULL if the file cannot
   be opened, memory runs out or the read comes up short; the caller frees it. */
static char* ReadWhole(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* data = (char*)malloc((size_t)*size + 1);
  if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  if (data) data[*size] = 0;
  return data;
}

/* Returns 0 on success or 1 after printing a message. If the write fails, the output file may be
   left partly written. */
static int AssembleOne(AssembleFn assemble, const char* source, const char* output) {
  long size = 0;
  char* text = ReadWhole(source, &size);
  if (!text) {
    fprintf(stderr, "lmshaderasm: cannot read %s\n", source);
    return 1;
  }
  ID3DBlob* code = NULL;
  ID3DBlob* errors = NULL;
  /* The length passed excludes the appended NUL, and the source path is the name the assembler
     reports in its errors. */
  HRESULT hr = assemble(text, (SIZE_T)size, source, NULL, NULL, 0, &code, &errors);
  free(text);
  if (FAILED(hr) || !code) {
    /* The error blob's text is what gets printed; without a blob the message says there are no
       details. */
    const char* why = errors ? (const char*)ID3D10Blob_GetBufferPointer(errors) : "no details";
    fprintf(stderr, "lmshaderasm: %s: %s\n", source, why);
    return 1;
  }
  FILE* f = fopen(output, "wb");
  SIZE_T n = ID3D10Blob_GetBufferSize(code);
  int bad = !f || fwrite(ID3D10Blob_GetBufferPointer(code), 1, n, f) != n;
  if (f && fclose(f) != 0) bad = 1;
  ID3D10Blob_Release(code);
  if (errors) ID3D10Blob_Release(errors);
  if (bad) {
    fprintf(stderr, "lmshaderasm: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

/* Needs SOURCE OUTPUT pairs, so the argument count must be odd and at least 3; otherwise it exits
   with 2. */
int main(int argc, char** argv) {
  if (argc < 3 || (argc - 1) % 2 != 0) {
    fprintf(stderr, "usage: lmshaderasm SOURCE OUTPUT [SOURCE OUTPUT ...]\n");
    return 2;
  }
  static const char* const kLibraries[] = {"d3dcompiler_47.dll", "d3dcompiler_43.dll"};
  AssembleFn assemble = NULL;
  /* Tries d3dcompiler_47 first, then d3dcompiler_43, stopping at the first one that exports
     D3DAssemble; the loaded library is never freed. */
  for (int i = 0; i < 2 && !assemble; i++) {
    HMODULE m = LoadLibraryA(kLibraries[i]);
    if (m) assemble = (AssembleFn)(void*)GetProcAddress(m, "D3DAssemble");
  }
  if (!assemble) {
    fprintf(stderr, "lmshaderasm: no D3DAssemble in d3dcompiler_47.dll or d3dcompiler_43.dll\n");
    return 1;
  }
  /* Stops at the first pair that fails, so the pairs after it are not assembled. */
  for (int i = 1; i + 1 < argc; i += 2)
    if (AssembleOne(assemble, argv[i], argv[i + 1]) != 0) return 1;
  return 0;
}
