# Which library a benchmark or fuzz target needs, from its name, so one layer's work in
# progress does not stop the others' targets from building.
function(brakmor_layer_of name out)
  if(name MATCHES "^(engine|settings)_")
    set(${out} brakmor_engine PARENT_SCOPE)
  elseif(name MATCHES "^(bridge|pb)_")
    set(${out} brakmor_bridge PARENT_SCOPE)
  elseif(name MATCHES "^(json|base)_")
    set(${out} brakmor_base PARENT_SCOPE)
  else()
    set(${out} brakmor_all PARENT_SCOPE)
  endif()
endfunction()
