// The sanitized build's own JavaScript, linked only there: the program is a module and leaves no global name, so
// the tests reach its leak check and allocator, in the page and in its Worker, through one name of the tests'.
mergeInto(LibraryManager.library, {
  vimbra_sanitized_expose: function() {
    globalThis['__vimbraSanitized'] = Module;
  },
});
