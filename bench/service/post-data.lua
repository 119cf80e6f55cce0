-- Cloud-copy upload: each wrk thread writes its own identifier's "tasks" kind over and over.
local alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
local counter = 0

setup = function(thread)
  counter = counter + 1
  thread:set("tid", counter)
end

init = function(args)
  local id = ""
  local n = tid * 7919
  for i = 1, 8 do
    local k = (n % 32) + 1
    id = id .. alphabet:sub(k, k)
    n = math.floor(n / 3) + i * 13
  end
  local tasks = {}
  for i = 1, 20 do
    tasks[#tasks + 1] = string.format('{"id":"t%d","text":"每天阅读 %d 分钟","icon":"📚"}', i, i * 5)
  end
  wrk.method = "POST"
  wrk.headers["Content-Type"] = "application/json"
  wrk.headers["X-Product"] = "lumora"
  wrk.headers["x-anon-id"] = id
  wrk.body = '{"anonId":"' .. id .. '","kind":"tasks","product":"lumora","data":[' .. table.concat(tasks, ",") .. ']}'
end
