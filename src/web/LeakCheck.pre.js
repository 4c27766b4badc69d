// Before the sanitized program's code: the page and its Worker instantiate the program themselves
// (instantiateWasm), a path on which emscripten neither fetches the source map it waits for nor reads the wasm's
// function offsets its reports name frames by. Both made here, so the program starts and each report names its
// frames' functions, files and lines.
if (Module['instantiateWasm']) {
  const instantiate = Module['instantiateWasm'];
  Module['instantiateWasm'] = (imports, done) => {
    addRunDependency('vimbra-offsets');
    getSourceMapPromise().then((map) => {
      wasmSourceMap = new WasmSourceMap(map);
      removeRunDependency('source-map');
    });
    const bytes = fetch(wasmBinaryFile, {credentials: 'same-origin'}).then((response) => response.arrayBuffer());
    return instantiate(imports, (instance, module) => {
      bytes.then((data) => {
        wasmOffsetConverter = new WasmOffsetConverter(new Uint8Array(data), module);
        removeRunDependency('vimbra-offsets');
      });
      done(instance, module);
    });
  };
}
